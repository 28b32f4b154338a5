#include "mainwindow/Layout.h"

int ThumbHeightFor(int thumbWidth)
{
    // The product must not be rounded to double first: 250 x 0.7 would come
    // out as exactly 175 instead of a hair below it.
    return static_cast<int>(static_cast<long double>(thumbWidth) * 0.7);
}

MainLayout ComputeMainLayout(int W, int H, float previewFraction)
{
    MainLayout l;
    const int P = static_cast<int>(static_cast<double>(W) * static_cast<double>(previewFraction));
    const int T = W - P - 13;
    const int M = ThumbHeightFor(T);
    const int X0 = P + 3;
    l.P = P;
    l.PreviewWidth = P - 3;
    l.PreviewHeight = H - 53;
    l.ThumbWidth = T;
    l.ThumbHeight = M;

    const LayoutPlacement items[MainLayout::kCount] = {
        {1043, 3, 3, P - 3, H - 53, true},           // preview panel
        {1041, X0, 3, T, M, true},                   // left thumbnail
        {1035, X0, M + 6, T, 20, true},              // Open Left Image
        {1042, X0, M + 29, T, M, true},              // right thumbnail
        {1036, X0, 2 * M + 32, T, 20, true},         // Open Right Image
        {1037, X0, 2 * M + 55, T, 20, true},         // Create 3D Image
        {1062, X0, 2 * M + 216, T, 20, true},        // Save 3D Image
        {1045, P + 49, 2 * M + 78, 20, 20, true},    // up, thick
        {1044, P + 49, 2 * M + 101, 20, 20, true},   // up, thin
        {1055, P + 49, 2 * M + 147, 20, 20, true},   // down, thin
        {1056, P + 49, 2 * M + 170, 20, 20, true},   // down, thick
        {1052, X0, 2 * M + 124, 20, 20, true},       // left, thick
        {1050, P + 26, 2 * M + 124, 20, 20, true},   // left, thin
        {1083, P + 49, 2 * M + 124, 20, 20, true},   // drag-to-align
        {1053, P + 72, 2 * M + 124, 20, 20, true},   // right, thin
        {1054, P + 95, 2 * M + 124, 20, 20, true},   // right, thick
        {1047, X0, 2 * M + 78, 20, 20, true},        // counter-clockwise, thick
        {1046, P + 26, 2 * M + 101, 20, 20, true},   // counter-clockwise, thin
        {1048, P + 72, 2 * M + 101, 20, 20, true},   // clockwise, thin
        {1049, P + 95, 2 * M + 78, 20, 20, true},    // clockwise, thick
        {1058, P + 49, 2 * M + 193, 20, 20, true},   // size down, thick
        {1059, P + 72, 2 * M + 193, 20, 20, true},   // size down, thin
        {1060, P + 95, 2 * M + 193, 20, 20, true},   // size up, thin
        {1061, P + 118, 2 * M + 193, 20, 20, true},  // size up, thick
        {1074, P + 152, 2 * M + 193, 20, 20, true},  // 1:1 view
        {1075, P + 152, 2 * M + 170, 20, 20, true},  // crop
        {1077, P + 152, 2 * M + 147, 20, 20, true},  // Extra Tools
        {1084, P + 129, 2 * M + 78, 20, 20, true},   // previous pair
        {1085, P + 152, 2 * M + 78, 20, 20, true},   // next pair
        {1057, W - 30, 2 * M + 78, 20, 112, true},   // Extra Functions
        {1078, X0, 2 * M + 199, 0, 0, false},        // "Size:" label, only moved
    };
    for (int i = 0; i < MainLayout::kCount; ++i)
        l.items[i] = items[i];
    return l;
}
