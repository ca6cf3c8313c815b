/*
 * Runs m_run on a Utils::Thread and lets a run restart itself. A Start from the worker thread only
 * sets m_repeat, which Loop takes under the mutex after each run. A Start from any other thread
 * first joins the old thread. StopRepeating clears m_repeat and blocks further repeats.
 */
#include "download/RestartableWorker.h"

bool RestartableWorker::Start() {
    // Compares against the id Loop stored, because joining here would wait on this very thread.
    if (std::this_thread::get_id() == m_workerId.load()) {
        std::lock_guard lock(m_mutex);
        if (!m_stopped) m_repeat = true;
        return true;
    }
    Join();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) return true;
        m_repeat = false;
    }
    m_thread = std::make_unique<Utils::Thread>(
        this, L"ABDEF", [](void* self) { static_cast<RestartableWorker*>(self)->Loop(); });
    if (!m_thread->IsValid()) return false;
    m_thread->Resume();
    return true;
}

void RestartableWorker::Join() {
    if (m_thread) m_thread->Join();
}

void RestartableWorker::StopRepeating() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_repeat = false;
}

void RestartableWorker::Loop() {
    m_workerId.store(std::this_thread::get_id());
    do {
        m_run();
    } while (TakeRepeat());
    m_workerId.store(std::thread::id());
}

bool RestartableWorker::TakeRepeat() {
    std::lock_guard lock(m_mutex);
    bool repeat = m_repeat;
    m_repeat = false;
    return repeat;
}
