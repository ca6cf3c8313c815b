/*
 * Runs the folder dialog on a worker: the worker calls the browser with the stop token, stores the
 * answer under the mutex and then signals; the destructor requests a stop and joins, and
 * TakeAnswer hands out the stored answer.
 */
#include "ui/FolderBrowse.h"

#include <utility>

FolderBrowse::FolderBrowse(Browser browser, Question question, std::function<void()> answered)
    : m_browser(std::move(browser)),
      m_question(std::move(question)),
      m_answered(std::move(answered)),
      m_thread(nullptr, L"FolderBrowse", [this](void*) {
          Answer answer = m_browser ? m_browser(m_question, m_stop.get_token()) : Answer{};
          {
              std::lock_guard lock(m_mutex);
              m_answer = std::move(answer);
          }
          if (m_answered) m_answered();
      }) {
    // Without a thread, the stored answer stays the empty one.
    if (m_thread.IsValid())
        m_thread.Resume();
    else if (m_answered)
        m_answered();  // no dialog can be shown: answer "nothing" at once
}

FolderBrowse::~FolderBrowse() {
    m_stop.request_stop();
    m_thread.Join();
}

FolderBrowse::Answer FolderBrowse::TakeAnswer() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_answer, Answer{});
}
