// PngBandWorkers: the threads that deflate a PNG picture's bands while its rows are composed.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/png_band.h"

namespace mosaikon {

// Work on a band before it is deflated, on the thread that deflates it: `worker` numbers that
// thread among the workers' (0 for the caller's own). A band it leaves with an error is not
// deflated.
using PngBandPrepare = std::function<void(PngBand& band, unsigned worker)>;

// Deflates the bands handed to it, on `threads` threads, or on the caller's own when there
// are none (then Submit deflates before it returns). Bands are taken in the order given.
class PngBandWorkers {
  public:
    // Starts at most `threads` threads; fewer when the system refuses more.
    explicit PngBandWorkers(unsigned threads, PngBandPrepare prepare = {});
    // Waits for the bands being deflated; bands not yet begun are left alone.
    ~PngBandWorkers();
    PngBandWorkers(const PngBandWorkers&) = delete;
    PngBandWorkers& operator=(const PngBandWorkers&) = delete;

    void Submit(const std::shared_ptr<PngBand>& band);
    // Whether a submitted band is deflated, and waiting until it is.
    bool Done(const PngBand& band);
    void Wait(const PngBand& band);
    // The threads that take the bands: those started, or the caller's own alone.
    unsigned Threads() const {
        return m_threads.empty() ? 1 : static_cast<unsigned>(m_threads.size());
    }

  private:
    void Run(unsigned worker);
    void Work(PngBand& band, unsigned worker) const;

    const PngBandPrepare m_prepare;
    std::mutex m_mutex;
    std::condition_variable m_work, m_finished;
    std::deque<std::shared_ptr<PngBand>> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace mosaikon
