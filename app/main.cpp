// The program's entry point.
#include "app/PairvexApp.h"

wxIMPLEMENT_APP(_PairvexFrmApp);
