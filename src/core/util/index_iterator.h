#pragma once

#include <cstddef>
#include <iterator>

// A forward iterator over a container that hands out its entries by value through at(index):
// packed containers have no stored object to point at.
template <typename Owner, typename Value, typename Index> class IndexIterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    IndexIterator() = default;
    IndexIterator(const Owner *owner, Index index) : owner_(owner), index_(index) {}
    Value operator*() const { return owner_->at(index_); }
    IndexIterator &operator++()
    {
        ++index_;
        return *this;
    }
    IndexIterator operator++(int)
    {
        IndexIterator before = *this;
        ++index_;
        return before;
    }
    friend bool operator==(const IndexIterator &, const IndexIterator &) = default;

private:
    const Owner *owner_ = nullptr;
    Index index_ = 0;
};
