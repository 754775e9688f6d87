// Bibliant - personal reference manager.
// The sorted order of a title collection: title indexes by position, kept in blocks so that an
// insertion moves the entries of one block rather than every entry after it. Reading a
// position finds its block by the blocks' first positions. Used on one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace vellox {

class SortedOrder {
public:
    // A block is split in two when it grows past this many entries.
    static constexpr size_t kBlockLimit = 1024;

    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    // The entry at `position` (< Size()).
    int operator[](size_t position) const {
        const size_t block = BlockOf(position);
        return m_blocks[block][position - m_starts[block]];
    }

    // Puts `value` at `position` (<= Size()); the entries from there on move up by one.
    void Insert(size_t position, int value) {
        if (m_blocks.empty()) {
            m_blocks.emplace_back();
            m_starts.push_back(0);
        }
        const size_t block = position == m_size ? m_blocks.size() - 1 : BlockOf(position);
        std::vector<int>& entries = m_blocks[block];
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position - m_starts[block]),
                       value);
        for (size_t later = block + 1; later < m_starts.size(); ++later) {
            ++m_starts[later];
        }
        ++m_size;
        if (entries.size() > kBlockLimit) {
            Split(block);
        }
    }

    // Removes the first entry equal to `value`; false when there is none.
    bool Erase(int value) {
        for (size_t block = 0; block < m_blocks.size(); ++block) {
            std::vector<int>& entries = m_blocks[block];
            const auto it = std::find(entries.begin(), entries.end(), value);
            if (it == entries.end()) {
                continue;
            }
            entries.erase(it);
            for (size_t later = block + 1; later < m_starts.size(); ++later) {
                --m_starts[later];
            }
            --m_size;
            if (entries.empty()) {
                m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(block));
                m_starts.erase(m_starts.begin() + static_cast<std::ptrdiff_t>(block));
            }
            return true;
        }
        return false;
    }

    void Clear() {
        m_blocks.clear();
        m_starts.clear();
        m_size = 0;
    }

    // Calls `visit(position, entry)` for every entry in order.
    template <typename Visit> void ForEach(Visit visit) const {
        size_t position = 0;
        for (const std::vector<int>& entries : m_blocks) {
            for (const int entry : entries) {
                visit(position++, entry);
            }
        }
    }

private:
    size_t BlockOf(size_t position) const {
        const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
        return static_cast<size_t>(std::distance(m_starts.begin(), after)) - 1;
    }

    void Split(size_t block) {
        std::vector<int>& entries = m_blocks[block];
        const size_t half = entries.size() / 2;
        std::vector<int> upper(entries.begin() + static_cast<std::ptrdiff_t>(half), entries.end());
        entries.resize(half);
        const size_t start = m_starts[block] + half;
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(block) + 1,
                        std::move(upper));
        m_starts.insert(m_starts.begin() + static_cast<std::ptrdiff_t>(block) + 1, start);
    }

    std::vector<std::vector<int>> m_blocks;
    std::vector<size_t> m_starts; // the position of each block's first entry
    size_t m_size = 0;
};

} // namespace vellox
