/*
 * Searches the caller's pool one by one and returns the stored copy of an equal text.
 */
#include "lines/text_pool.h"

#include <algorithm>

namespace {

constexpr std::size_t POOL_LIMIT = 32;

} // namespace

QString pooled_text(std::vector<QString> &pool, const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto found = std::find(pool.begin(), pool.end(), text);
    if (found != pool.end())
        return *found;
    // Once full, the pool still serves its 32 texts.
    if (pool.size() < POOL_LIMIT)
        pool.push_back(text);
    return text;
}
