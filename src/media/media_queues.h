#pragma once
// Bounded hand-over between the engine's threads. Every item carries the serial of the
// seek it belongs to, so that a consumer can tell stale items from current ones.
#include "media/av_util.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace lumaflux::media {

struct PacketItem {
    enum Kind { Packet, Flush, End } kind = Packet;
    AVPacket* packet = nullptr; // owned while in the queue (Packet only)
    int serial = 0;
    double target = 0; // Flush: the seek target in media seconds
};

// Packets from the demuxer to one decoder. Push never blocks (the demuxer bounds the
// total itself); pop can wait.
class PacketQueue {
public:
    ~PacketQueue() { clear(); }

    void push(PacketItem item)
    {
        {
            std::lock_guard lock(m_mutex);
            if (item.packet)
                m_bytes += size_t(item.packet->size);
            m_items.push_back(item);
        }
        m_cv.notify_all();
    }
    // Drops everything queued and puts a flush marker for a new serial.
    void flush(int serial, double target)
    {
        {
            std::lock_guard lock(m_mutex);
            dropAll();
            m_items.push_back({PacketItem::Flush, nullptr, serial, target});
        }
        m_cv.notify_all();
    }
    // False when aborted, or when empty and !wait. The caller owns item.packet.
    bool pop(PacketItem& item, bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_cv.wait(lock, [&] { return m_aborted || !m_items.empty(); });
        if (m_aborted || m_items.empty())
            return false;
        item = m_items.front();
        m_items.pop_front();
        if (item.packet)
            m_bytes -= size_t(item.packet->size);
        return true;
    }
    bool frontIsFlush() const
    {
        std::lock_guard lock(m_mutex);
        return !m_items.empty() && m_items.front().kind == PacketItem::Flush;
    }
    void abort()
    {
        {
            std::lock_guard lock(m_mutex);
            m_aborted = true;
        }
        m_cv.notify_all();
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        dropAll();
    }
    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }
    size_t bytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    void dropAll()
    {
        for (auto& it : m_items)
            av_packet_free(&it.packet);
        m_items.clear();
        m_bytes = 0;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<PacketItem> m_items;
    size_t m_bytes = 0;
    bool m_aborted = false;
};

// A decoded picture with its media times.
struct VideoFrame {
    FramePtr frame;
    double time = 0; // start of its display span, media seconds
    double end = 0;  // end of its display span
    int serial = 0;
};
using VideoFramePtr = std::shared_ptr<VideoFrame>;

// Decoded pictures from the video decoder to the interface thread. The decoder waits
// while it is full; a new serial (a seek) wakes it and empties the queue.
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity) : m_capacity(capacity) { }
    void setCapacity(size_t capacity)
    {
        std::lock_guard lock(m_mutex);
        m_capacity = capacity;
    }

    // Waits for room. False (frame dropped) when aborted or when the serial moved on.
    bool push(VideoFramePtr frame)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_aborted || frame->serial != m_serial || m_items.size() < m_capacity; });
        if (m_aborted || frame->serial != m_serial)
            return false;
        m_items.push_back(std::move(frame));
        return true;
    }
    // The end of the stream for a serial: no frame follows.
    void markEnd(int serial, double endTime)
    {
        std::lock_guard lock(m_mutex);
        if (serial == m_serial) {
            m_ended = true;
            m_endTime = endTime;
        }
    }
    void setSerial(int serial)
    {
        {
            std::lock_guard lock(m_mutex);
            m_serial = serial;
            m_items.clear();
            m_ended = false;
        }
        m_cv.notify_all();
    }
    VideoFramePtr peek(int serial) const
    {
        std::lock_guard lock(m_mutex);
        if (m_serial != serial || m_items.empty())
            return {};
        return m_items.front();
    }
    VideoFramePtr pop(int serial)
    {
        VideoFramePtr f;
        {
            std::lock_guard lock(m_mutex);
            if (m_serial != serial || m_items.empty())
                return {};
            f = std::move(m_items.front());
            m_items.pop_front();
        }
        m_cv.notify_all();
        return f;
    }
    size_t count(int serial) const
    {
        std::lock_guard lock(m_mutex);
        return m_serial == serial ? m_items.size() : 0;
    }
    bool ended(int serial, double* endTime = nullptr) const
    {
        std::lock_guard lock(m_mutex);
        if (m_serial != serial || !m_ended)
            return false;
        if (endTime)
            *endTime = m_endTime;
        return true;
    }
    void abort()
    {
        {
            std::lock_guard lock(m_mutex);
            m_aborted = true;
            m_items.clear();
        }
        m_cv.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<VideoFramePtr> m_items;
    size_t m_capacity;
    int m_serial = 0;
    bool m_ended = false;
    double m_endTime = 0;
    bool m_aborted = false;
};

} // namespace lumaflux::media
