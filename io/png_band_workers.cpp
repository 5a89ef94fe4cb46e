/*
 * Runs bands through Work on a pool of threads fed by one queue. Submit queues a band and signals
 * m_work; Run takes it, works on it unlocked, then sets deflated and signals m_finished for Wait.
 * m_mutex guards the queue, m_stop and, when there are threads, the deflated flags.
 */
#include "io/png_band_workers.h"

#include <system_error>
#include <utility>

namespace mosaikon {

PngBandWorkers::PngBandWorkers(unsigned threads, PngBandPrepare prepare)
    : m_prepare(std::move(prepare)) {
    for (unsigned k = 0; k < threads; ++k) {
        try {
            m_threads.emplace_back([this, k] { Run(k); });
        } catch (const std::system_error&) {
            break;  // the bands are the same on fewer threads, or on the caller's
        }
    }
}

PngBandWorkers::~PngBandWorkers() {
    {
        // Setting the flag under the lock keeps a worker that has just tested it from going to
        // sleep and missing the notification.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) {
        t.join();
    }
}

void PngBandWorkers::Submit(const std::shared_ptr<PngBand>& band) {
    // With no other thread, the flag needs no lock here.
    if (m_threads.empty()) {
        Work(*band, 0);
        band->deflated = true;
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(band);
    }
    m_work.notify_one();
}

bool PngBandWorkers::Done(const PngBand& band) {
    const std::lock_guard lock(m_mutex);
    return band.deflated;
}

void PngBandWorkers::Wait(const PngBand& band) {
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&band] { return band.deflated; });
}

void PngBandWorkers::Work(PngBand& band, unsigned worker) const {
    if (m_prepare) {
        m_prepare(band, worker);
    }
    if (band.error == 0) {
        DeflateBand(band);
    }
}

void PngBandWorkers::Run(unsigned worker) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) {
            return;
        }
        // The band stays alive while it is deflated: the queue's reference moves here.
        const std::shared_ptr<PngBand> band = std::move(m_queue.front());
        m_queue.pop_front();
        // Released during the work so that other workers can take bands and the caller can submit
        // more.
        lock.unlock();
        Work(*band, worker);
        lock.lock();
        // Set under the lock, so a caller that sees it true also sees the finished chunk and
        // checksums.
        band->deflated = true;
        m_finished.notify_all();
    }
}

}  // namespace mosaikon
