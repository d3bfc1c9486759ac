#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// An append-only array that grows by fixed pages instead of copying itself whole. A vector of
// millions of entries that doubles copies and faults in its whole new array in one go, which
// keeps the window from painting for as long; here each growth costs one page.
template <typename T, std::size_t PAGE_BITS = 15> class PagedVector
{
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr std::size_t PAGE_SIZE = std::size_t(1) << PAGE_BITS;
    static constexpr std::size_t MASK = PAGE_SIZE - 1;

public:
    PagedVector() = default;
    PagedVector(PagedVector &&other) noexcept
        : pages_(std::move(other.pages_)), size_(std::exchange(other.size_, 0)),
          released_(std::exchange(other.released_, 0))
    {}
    PagedVector &operator=(PagedVector &&other) noexcept
    {
        pages_ = std::move(other.pages_);
        size_ = std::exchange(other.size_, 0);
        released_ = std::exchange(other.released_, 0);
        return *this;
    }

    void push_back(const T &value)
    {
        if ((size_ & MASK) == 0)
            pages_.push_back(std::make_unique_for_overwrite<T[]>(PAGE_SIZE));
        pages_.back()[size_ & MASK] = value;
        ++size_;
    }
    const T &operator[](std::size_t index) const
    {
        return pages_[index >> PAGE_BITS][index & MASK];
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Gives back the pages whose entries all lie below `index`; those entries must not be read
    // again. The indexes of the others stay as they were.
    void release_before(std::size_t index)
    {
        const std::size_t pages = std::min(index, size_) >> PAGE_BITS;
        for (; released_ < pages; ++released_)
            pages_[released_].reset();
    }
    // Empties the array and gives its memory back.
    void clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(pages_);
        size_ = 0;
        released_ = 0;
    }
    std::size_t memory_used() const
    {
        return (pages_.size() - released_) * PAGE_SIZE * sizeof(T) +
               pages_.capacity() * sizeof(void *);
    }

private:
    std::vector<std::unique_ptr<T[]>> pages_;
    std::size_t size_ = 0;
    std::size_t released_ = 0; // leading pages given back
};
