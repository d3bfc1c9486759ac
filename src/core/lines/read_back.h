#pragma once

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Entries a cache gave up from memory, read back from wherever the owner keeps them, a chunk at
// a time, into a few decoded chunks kept most recently used first. `Store` is the cache type
// itself: a chunk is a small cache of the same kind, so reading it back answers every call the
// same way the entries did before they were dropped.
template <typename Store> class ReadBack
{
public:
    // Appends entries [first, first + count) to `into`, in order; the reason when it cannot.
    using Reader =
        std::function<std::optional<QString>(std::size_t first, std::size_t count, Store &into)>;

    // Chunks start at multiples of this; reading on in order doubles a chunk up to the most.
    static constexpr std::size_t CHUNK_ENTRIES = 4096;
    static constexpr std::size_t MOST_CHUNK_ENTRIES = 65536;
    static constexpr std::size_t MOST_CHUNKS = 4;
    // Beyond this the older chunks go even when fewer than MOST_CHUNKS are held.
    static constexpr std::size_t MOST_BYTES = std::size_t(48) << 20;
    // A chunk of long entries holds fewer of them, so that no one chunk grows beyond this.
    static constexpr std::size_t CHUNK_BYTES = std::size_t(8) << 20;

    void set_reader(Reader reader)
    {
        reader_ = std::move(reader);
        forget();
    }

    // The chunk that holds `index` (below `limit`, the first entry still in memory), and where
    // it starts; null when reading failed (see error()).
    const Store *chunk_for(std::size_t index, std::size_t limit, std::size_t &first)
    {
        for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
            if (index >= it->first && index < it->first + it->store->size()) {
                first = it->first;
                if (it != chunks_.begin())
                    std::rotate(chunks_.begin(), it, it + 1);
                return chunks_.front().store.get();
            }
        }
        return read(index, limit, first);
    }

    // What a dropped entry takes on average, which bounds the entries read in one chunk.
    void set_entry_bytes(std::size_t bytes) { entry_bytes_ = std::max<std::size_t>(bytes, 1); }

    const QString &error() const { return error_; }
    void clear_error() { error_.clear(); }
    // Drops the chunks and the error; the reader stays.
    void forget()
    {
        chunks_.clear();
        error_.clear();
        next_ = 0;
        run_ = CHUNK_ENTRIES;
    }
    std::size_t memory_used() const
    {
        std::size_t total = chunks_.capacity() * sizeof(Chunk);
        for (const Chunk &chunk : chunks_)
            total += chunk.store->memory_used();
        return total;
    }

private:
    struct Chunk
    {
        std::size_t first;
        std::unique_ptr<Store> store;
    };

    const Store *read(std::size_t index, std::size_t limit, std::size_t &first)
    {
        if (!reader_) {
            error_ = QCoreApplication::translate("Journal", "no way to read back dropped entries");
            return nullptr;
        }
        // Reading on from where the last chunk ended is a walk through the whole: larger
        // chunks, so each read costs less per entry.
        const std::size_t most = std::max<std::size_t>(CHUNK_BYTES / entry_bytes_, 1);
        if (index == next_ && index != 0) {
            run_ = std::min({run_ * 2, MOST_CHUNK_ENTRIES, most});
            first = index;
        } else {
            run_ = std::min(CHUNK_ENTRIES, most);
            first = index - index % run_;
        }
        const std::size_t count = std::min(run_, limit - first);
        auto store = std::make_unique<Store>();
        if (std::optional<QString> failed = reader_(first, count, *store)) {
            error_ = *failed;
            return nullptr;
        }
        if (std::size_t(store->size()) != count) {
            error_ = QCoreApplication::translate("Journal",
                                                 "%1 entries read back where %2 were asked for")
                         .arg(store->size())
                         .arg(count);
            return nullptr;
        }
        next_ = first + count;
        chunks_.insert(chunks_.begin(), Chunk{first, std::move(store)});
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < chunks_.size(); ++i) {
            bytes += chunks_[i].store->memory_used();
            if (i > 0 && (i >= MOST_CHUNKS || bytes > MOST_BYTES)) {
                chunks_.resize(i);
                break;
            }
        }
        return chunks_.front().store.get();
    }

    Reader reader_;
    std::vector<Chunk> chunks_;
    QString error_;
    std::size_t next_ = 0;
    std::size_t run_ = CHUNK_ENTRIES;
    std::size_t entry_bytes_ = 1;
};
