/*
 * Hands out segment numbers in rising order and gathers how the run went into one outcome. On the
 * calling thread a plain loop runs the job and lets its exceptions through. With workers, Run
 * starts the threads and then stays in Serve, which empties the bounded queue they fill until the
 * running count under the same mutex reaches zero. Failures and reports are read only after the
 * join. A stop keeps further segments from being taken and reaches running ones through the result
 * of Done.
 */
#include "run/segment_scheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace {

// On the calling thread the run is the main thread: pieces are delivered and
// progress reported at once, and the host is asked about a stop directly.
class CallingThreadContext final : public SegmentContext {
  public:
    explicit CallingThreadContext(const SchedulerOptions& options) : options_(options) {}
    void Hand(std::unique_ptr<StagedPiece> piece) override {
        if (piece && options_.deliver) options_.deliver(std::move(piece));
    }
    bool Done(std::int64_t persons) override {
        done_ += persons;
        if (options_.progress && persons > 0) options_.progress(done_);
        return !platform::InterruptRequested();
    }

  private:
    const SchedulerOptions& options_;
    std::int64_t done_ = 0;
};

ScheduleOutcome OnCallingThread(std::int64_t count, const SchedulerOptions& options,
                                const SegmentJob& job) {
    ScheduleOutcome outcome;
    CallingThreadContext context(options);
    for (std::int64_t k = 0; k < count && !platform::InterruptRequested(); ++k) {
        // Set before the job runs, so a segment cut short by an interrupt still counts as started.
        outcome.started = k + 1;
        job(k, context);
    }
    outcome.interrupted = platform::InterruptSeen();
    return outcome;
}

// What the workers and the main thread share while the workers run.
class WorkerPool {
  public:
    WorkerPool(std::int64_t count, const SchedulerOptions& options, const SegmentJob& job,
               int workers)
        : count_(count),
          options_(options),
          job_(job),
          capacity_(2 * static_cast<std::size_t>(workers)),
          running_(workers),
          failures_(static_cast<std::size_t>(workers)),
          reports_(static_cast<std::size_t>(workers)) {}

    ScheduleOutcome Run(int workers) {
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(workers));
        try {
            for (int w = 0; w < workers; ++w) threads.emplace_back([this, w] { Work(w); });
        } catch (...) {
            // A thread that cannot be started: the others stop, and the run fails.
            Fail(std::current_exception());
            std::lock_guard<std::mutex> lock(mutex_);
            // running_ began at the full number of workers, and those that never started will not
            // count themselves out. If the third of 8 fails, 2 exist and 6 are taken off here;
            // otherwise Serve would wait for them without end.
            running_ -= workers - static_cast<int>(threads.size());
        }
        Serve();
        for (std::thread& t : threads) t.join();

        ScheduleOutcome outcome;
        // Each worker that finds no segment left has still raised next_ by one: 10 segments and 4
        // workers can leave it at 14, so it is capped at 10.
        outcome.started = std::min<std::int64_t>(next_.load(), count_);
        try {
            platform::DrainPending();
        } catch (...) {
            if (!hostFailure_) hostFailure_ = std::current_exception();
        }
        outcome.hostFailure = hostFailure_;
        outcome.interrupted = platform::InterruptSeen();
        for (const std::vector<SegmentFailure>& some : failures_) {
            outcome.failures.insert(outcome.failures.end(), some.begin(), some.end());
        }
        std::sort(
            outcome.failures.begin(), outcome.failures.end(),
            [](const SegmentFailure& a, const SegmentFailure& b) { return a.segment < b.segment; });
        outcome.workers = reports_;
        return outcome;
    }

  private:
    class WorkerContext final : public SegmentContext {
      public:
        explicit WorkerContext(WorkerPool& pool) : pool_(pool) {}
        void Hand(std::unique_ptr<StagedPiece> piece) override {
            if (piece) pool_.Hand(std::move(piece));
        }
        bool Done(std::int64_t persons) override {
            pool_.done_.fetch_add(persons, std::memory_order_relaxed);
            return !pool_.Stopping();
        }

      private:
        WorkerPool& pool_;
    };

    bool Stopping() const {
        return stop_.load(std::memory_order_relaxed) || platform::InterruptSeen();
    }

    void Work(int w) {
        WorkerReport& report = reports_[static_cast<std::size_t>(w)];
        report.startNanoseconds = platform::NowNanoseconds();
        WorkerContext context(*this);
        while (!Stopping()) {
            const std::int64_t k = next_.fetch_add(1);
            if (k >= count_) break;
            ++report.segments;
            try {
                // An exception leaving a thread function would end the process, so it is stored
                // with its segment number. Without stopAtFirstFailure the worker goes on to the
                // next segment.
                job_(k, context);
            } catch (...) {
                failures_[static_cast<std::size_t>(w)].push_back(
                    SegmentFailure{k, std::current_exception()});
                if (options_.stopAtFirstFailure) Stop();
            }
        }
        report.endNanoseconds = platform::NowNanoseconds();
        {
            // Counted out under the mutex and after the last Hand: once Serve sees zero, no
            // further piece can arrive, and the change cannot slip between its test and its sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
        }
        mainWake_.notify_one();
    }

    // A worker waits while the main thread has as many pieces as it takes at
    // once; pieces of a stopping run are dropped.
    void Hand(std::unique_ptr<StagedPiece> piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        // With 4 workers the capacity is 8: a ninth piece waits until Serve has swapped the queue
        // out.
        roomFree_.wait(lock, [this] { return queue_.size() < capacity_ || Stopping(); });
        if (Stopping()) return;
        queue_.push_back(std::move(piece));
        lock.unlock();
        mainWake_.notify_one();
    }

    void Stop() {
        stop_.store(true);
        roomFree_.notify_all();
        mainWake_.notify_one();
    }

    // Keeps the first failure only. hostFailure_ has no lock, so this must be called from the main
    // thread, never from Work.
    void Fail(std::exception_ptr failure) {
        if (!hostFailure_) hostFailure_ = failure;
        Stop();
    }

    // The main thread until every worker has left: delivers, reports and asks
    // the host about a stop, each outside the lock and never through a throw.
    void Serve() {
        std::deque<std::unique_ptr<StagedPiece>> taken;
        for (;;) {
            bool finished;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                mainWake_.wait_for(lock, options_.pollInterval,
                                   [this] { return !queue_.empty() || running_ == 0; });
                taken.swap(queue_);
                finished = running_ == 0;
            }
            // Done in every round, even with nothing taken, so workers waiting for room also look
            // at Stopping again.
            roomFree_.notify_all();
            for (std::unique_ptr<StagedPiece>& piece : taken) {
                // After a failed delivery the rest of the batch is dropped, but the outer loop
                // goes on, since workers may still be running.
                if (hostFailure_ || !options_.deliver) break;
                try {
                    options_.deliver(std::move(piece));
                } catch (...) {
                    Fail(std::current_exception());
                }
            }
            taken.clear();
            // Reports also after a timeout with the total unchanged; the round that finds all
            // workers gone reports the final total.
            if (!hostFailure_ && options_.progress) {
                try {
                    options_.progress(done_.load(std::memory_order_relaxed));
                } catch (...) {
                    Fail(std::current_exception());
                }
            }
            if (platform::InterruptRequested()) Stop();
            if (finished) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) return;
            }
        }
    }

    const std::int64_t count_;
    const SchedulerOptions& options_;
    const SegmentJob& job_;
    const std::size_t capacity_;

    std::atomic<std::int64_t> next_{0};
    std::atomic<std::int64_t> done_{0};
    std::atomic<bool> stop_{false};
    // Guards queue_ and running_.
    std::mutex mutex_;
    std::condition_variable mainWake_;
    std::condition_variable roomFree_;
    std::deque<std::unique_ptr<StagedPiece>> queue_;
    // Set to the full number before any thread starts, so Serve cannot mistake workers yet to
    // begin for a finished run.
    int running_;
    std::exception_ptr hostFailure_;                     // main thread only
    // The outer vectors here and in reports_ keep their size while threads run, so each worker
    // writes its own element without a lock.
    std::vector<std::vector<SegmentFailure>> failures_;  // one list per worker
    std::vector<WorkerReport> reports_;                  // one per worker
};

}  // namespace

ScheduleOutcome ForEachSegment(std::int64_t count, const SchedulerOptions& options,
                               const SegmentJob& job) {
    const int workers = static_cast<int>(std::min<std::int64_t>(options.threads, count));
    // Both tests matter: 4 threads and 1 segment give one worker, yet the pool is still used, so a
    // failure is recorded rather than thrown.
    if (workers <= 1 && options.threads <= 1 && !options.alwaysWorkers) {
        return OnCallingThread(count, options, job);
    }
    // Reached with several threads and a count of 0: the outcome stays empty and no thread is
    // started.
    if (workers < 1) return ScheduleOutcome{};
    WorkerPool pool(count, options, job, workers);
    return pool.Run(workers);
}
