// WatchedBuffer: a stream's text, written by one thread and waited for by another.
#pragma once

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>

namespace mosaikon::testing {

// A renderer's standard error, written by its thread and watched by the test's, which waits
// for the text that says how far the run has come.
class WatchedBuffer : public std::stringbuf {
  public:
    void WaitForText(const std::string& text) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_text.find(text) != std::string::npos; });
    }
    std::string Text() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_text.append(s, static_cast<std::size_t>(n));
        m_changed.notify_all();
        return n;
    }
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
};

}  // namespace mosaikon::testing
