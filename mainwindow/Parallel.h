// Fork-join over the rows of a picture on all cores: OpenMP where the build
// has it, one thread otherwise. A call returns when every row is done, so the
// callers stay plain functions on the GUI thread. The bodies touch raw
// buffers only: the toolkit's objects (wxImage's reference counts among
// them) are not thread-safe.
#ifndef PAIRVEX_PARALLEL_H
#define PAIRVEX_PARALLEL_H

#ifdef _OPENMP
#include <omp.h>
#endif

// How many threads the pixel passes may use at most: 0 all the cores the
// runtime offers (OMP_NUM_THREADS is honoured), else that many. Set only
// from the GUI thread, between passes; the benchmarks use it to show the
// gain per core.
inline int& PixelThreadLimit()
{
    static int limit = 0;
    return limit;
}

// The number of threads a large pixel pass runs on.
inline int PixelThreads()
{
#ifdef _OPENMP
    const int cores = omp_get_max_threads();
    const int limit = PixelThreadLimit();
    return limit > 0 && limit < cores ? limit : cores;
#else
    return 1;
#endif
}

// Splits `rows` rows of `pixelsPerRow` pixels, each pixel costing about
// `nsPerPixel` nanoseconds on one core, into bands for the threads. A pass
// gets one thread per two milliseconds of work: a fork costs far less than
// that on an idle machine, but on a busy one a thread may wait a whole time
// slice before it runs, and the pass waits for it. So a pass of a few
// milliseconds (the preview's mix) stays on the calling thread, while the
// whole-image passes and any rotation use every core. The callers' figures
// were measured on one core here, the first touch of a fresh output buffer
// included: a copy 1, scaling and the mix 2, a half turn 3, the rotation 30.
class RowBands {
public:
    RowBands(int rows, long long pixelsPerRow, double nsPerPixel) : m_rows(rows > 0 ? rows : 0)
    {
        const double kNsPerThread = 2e6;
        const double work = static_cast<double>(m_rows) * static_cast<double>(pixelsPerRow > 0 ? pixelsPerRow : 1) *
                            (nsPerPixel > 0 ? nsPerPixel : 1);
        const double threads = work / kNsPerThread;
        const int cores = PixelThreads();
        m_threads = threads >= cores ? cores : threads >= 1 ? static_cast<int>(threads) : 1;
        if (m_threads > m_rows)
            m_threads = m_rows > 0 ? m_rows : 1;
    }

    // Threads that Run uses; the `thread` argument of a body is below it.
    int Threads() const { return m_threads; }

    // Calls body(first, last, thread) for bands [first, last) that together
    // cover every row once; `thread` numbers the thread running the band, so
    // a body can use scratch space set aside per thread before the call.
    // Bands are handed out as threads come free, so a thread that other
    // programs keep from running finds the work taken over by the others
    // rather than a share of its own waiting. Bodies must not throw.
    template <typename Body>
    void Run(Body body) const
    {
        if (m_rows == 0)
            return;
        if (m_threads == 1) {
            body(0, m_rows, 0);
            return;
        }
#ifdef _OPENMP
        // A few bands per thread: small enough to even out, large enough
        // that each is a long straight run through the buffers.
        const int bands = m_rows < m_threads * 8 ? m_rows : m_threads * 8;
        const long long rows = m_rows;
#pragma omp parallel for num_threads(m_threads) schedule(dynamic, 1)
        for (int b = 0; b < bands; ++b)
            body(static_cast<int>(rows * b / bands), static_cast<int>(rows * (b + 1) / bands), omp_get_thread_num());
#endif
    }

private:
    int m_rows;
    int m_threads = 1;
};

#endif
