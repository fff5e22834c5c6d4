// A holder's reference to a shared table record: copying takes one more
// reference, and the reference is given up on every way out, so the tables
// live exactly as long as someone holds them (a run, its workers, a pending
// hand-over).
#ifndef VELMORA_ENGINE_SHARED_TABLES_H
#define VELMORA_ENGINE_SHARED_TABLES_H

#include <string>
#include <utility>

#include "engine/smoking_simulator.h"

class SharedTables {
  public:
    SharedTables() = default;
    // Takes over the one reference the caller holds (a record fresh from
    // CreateSharedData, say).
    explicit SharedTables(VovazarEvizudadeSharedData* adopted) : data_(adopted) {}
    // A new reference of its own to a record someone else holds.
    static SharedTables Retain(VovazarEvizudadeSharedData* held) {
        if (held != nullptr) held->retain();
        return SharedTables(held);
    }
    // Loads the four tables once (loader errors pass on as SimException).
    static SharedTables Load(const std::string& initiation, const std::string& cessation,
                             const std::string& mortality, const std::string& cpd) {
        return SharedTables(Smoking_Simulator::CreateSharedData(
            initiation.c_str(), cessation.c_str(), mortality.c_str(), cpd.c_str()));
    }

    SharedTables(const SharedTables& other) : data_(other.data_) {
        if (data_ != nullptr) data_->retain();
    }
    SharedTables(SharedTables&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
    SharedTables& operator=(SharedTables other) noexcept {
        std::swap(data_, other.data_);
        return *this;
    }
    ~SharedTables() { reset(); }

    void reset() {
        if (data_ != nullptr) std::exchange(data_, nullptr)->release();
    }
    VovazarEvizudadeSharedData* get() const { return data_; }
    VovazarEvizudadeSharedData* operator->() const { return data_; }
    VovazarEvizudadeSharedData& operator*() const { return *data_; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    VovazarEvizudadeSharedData* data_ = nullptr;
};

#endif
