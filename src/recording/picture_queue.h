#pragma once
// Composed pictures on their way from the composing thread to the encoder
// thread: a few at most, so that composing waits for a slow encoder.
#include <QImage>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace lumaflux::recording {

class PictureQueue {
public:
    static constexpr size_t kCapacity = 4;

    // False when the consumer has given up.
    bool push(QImage picture)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_abandoned || m_items.size() < kCapacity; });
        if (m_abandoned)
            return false;
        m_items.push_back(std::move(picture));
        m_cv.notify_all();
        return true;
    }
    // False once closed and empty.
    bool pop(QImage& picture)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_closed || !m_items.empty(); });
        if (m_items.empty())
            return false;
        picture = std::move(m_items.front());
        m_items.pop_front();
        m_cv.notify_all();
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_cv.notify_all();
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_items.clear();
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<QImage> m_items;
    bool m_closed = false;
    bool m_abandoned = false;
};

} // namespace lumaflux::recording
