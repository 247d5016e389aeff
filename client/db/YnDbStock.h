#pragma once
// Memory blocks of one size kept for reuse. Queued statements are built on
// one thread and freed on the worker; without a stock, every burst of rows
// asks the system for fresh pages (the heap gives the last burst's back as
// soon as the worker frees it), and touching fresh pages costs more than
// building the rows. Each thread keeps a few blocks of its own so that the
// shared stock is locked once per batch of blocks, not once per block.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <std::size_t Block, std::size_t Kept>
class CYnDbStock
{
public:
    static constexpr std::size_t kBlock = Block;

    static void* take()
    {
        if (t_ended) {
            return ::operator new(Block);
        }
        Local& local = localBlocks();
        if (local.blocks.empty()) {
            shared().refill(local.blocks);
            if (local.blocks.empty()) {
                return ::operator new(Block);
            }
        }
        void* block = local.blocks.back();
        local.blocks.pop_back();
        return block;
    }

    static void give(void* block)
    {
        if (t_ended) {
            ::operator delete(block);
            return;
        }
        Local& local = localBlocks();
        local.blocks.push_back(block);
        if (local.blocks.size() >= 2 * kBatch) {
            shared().takeBack(local.blocks, kBatch);
        }
    }

private:
    static constexpr std::size_t kBatch = 64;

    struct Shared
    {
        std::mutex lock;
        std::vector<void*> blocks;

        void refill(std::vector<void*>& to)
        {
            std::lock_guard<std::mutex> guard(lock);
            const std::size_t n = blocks.size() < kBatch ? blocks.size() : kBatch;
            to.insert(to.end(), blocks.end() - static_cast<std::ptrdiff_t>(n), blocks.end());
            blocks.resize(blocks.size() - n);
        }

        // Moves the last n blocks of from here; those past what is kept go back
        // to the heap.
        void takeBack(std::vector<void*>& from, std::size_t n)
        {
            std::size_t freeing = 0;
            {
                std::lock_guard<std::mutex> guard(lock);
                const std::size_t room = blocks.size() < Kept ? Kept - blocks.size() : 0;
                const std::size_t keep = n < room ? n : room;
                blocks.insert(blocks.end(), from.end() - static_cast<std::ptrdiff_t>(n),
                              from.end() - static_cast<std::ptrdiff_t>(n - keep));
                freeing = n - keep;
            }
            for (std::size_t i = 0; i < freeing; ++i) {
                ::operator delete(from[from.size() - 1 - i]);
            }
            from.resize(from.size() - n);
        }
    };

    // A thread's own blocks; they go to the shared stock when the thread ends.
    struct Local
    {
        std::vector<void*> blocks;
        ~Local()
        {
            t_ended = true;
            if (!blocks.empty()) shared().takeBack(blocks, blocks.size());
        }
    };

    // Set when the thread's own blocks are gone (the thread is ending):
    // whatever it frees after that goes straight back to the heap.
    static thread_local bool t_ended;

    // Never destroyed: blocks are still given back while the process ends.
    static Shared& shared()
    {
        static Shared* stock = new Shared;
        return *stock;
    }

    static Local& localBlocks()
    {
        thread_local Local local;
        return local;
    }
};

template <std::size_t Block, std::size_t Kept>
thread_local bool CYnDbStock<Block, Kept>::t_ended = false;

// The value buffers of statements (a row of any table fits) and the nodes of
// the worker's queue, each kept up to 4 MB.
typedef CYnDbStock<256, 16384> CYnDbValueStock;
typedef CYnDbStock<512, 8192> CYnDbQueueStock;

// An allocator for the worker's queue that takes its small nodes from the
// queue stock.
template <typename T>
struct CYnDbQueueAllocator
{
    typedef T value_type;

    CYnDbQueueAllocator() = default;
    template <typename U>
    CYnDbQueueAllocator(const CYnDbQueueAllocator<U>&)
    {
    }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes <= CYnDbQueueStock::kBlock ? CYnDbQueueStock::take()
                                                                : ::operator new(bytes));
    }
    void deallocate(T* p, std::size_t n)
    {
        if (n * sizeof(T) <= CYnDbQueueStock::kBlock) {
            CYnDbQueueStock::give(p);
        } else {
            ::operator delete(p);
        }
    }

    template <typename U>
    bool operator==(const CYnDbQueueAllocator<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const CYnDbQueueAllocator<U>&) const
    {
        return false;
    }
};
