// A test strategy that serves scripted uniforms per stream and counts draws.
// Once a stream's script runs out it serves a fixed value, or the next value of
// a wrapped strategy, so tests can script just the draws they care about.
#ifndef VELMORA_TESTS_SCRIPTED_RNG_H
#define VELMORA_TESTS_SCRIPTED_RNG_H

#include <cstddef>
#include <memory>
#include <vector>

#include "rng/rng_strategy.h"

class ScriptedRNG : public RNG_Strategy {
  public:
    enum Stream { kInitiation = 0, kCessation, kMortality, kIndividual, kNumStreams };

    struct Counts {
        long initiation = 0, cessation = 0, mortality = 0, individual = 0;
        bool operator==(const Counts& o) const {
            return initiation == o.initiation && cessation == o.cessation &&
                   mortality == o.mortality && individual == o.individual;
        }
    };

    explicit ScriptedRNG(double fallback = 0.5) : fallback_(fallback) {}
    // Takes ownership of `wrapped`, which serves every unscripted draw.
    explicit ScriptedRNG(RNG_Strategy* wrapped) : fallback_(0.0), wrapped_(wrapped) {}
    ~ScriptedRNG() override {
        if (destroyed_ != nullptr) ++*destroyed_;
    }

    // Appends values to a stream's script.
    ScriptedRNG& Script(Stream stream, const std::vector<double>& values) {
        auto& s = scripts_[stream];
        s.insert(s.end(), values.begin(), values.end());
        return *this;
    }
    ScriptedRNG& Script(Stream stream, std::size_t count, double value) {
        return Script(stream, std::vector<double>(count, value));
    }
    // Counts destructions into `*counter` (for ownership tests).
    ScriptedRNG& CountDestruction(int* counter) {
        destroyed_ = counter;
        return *this;
    }

    const Counts& Draws() const { return counts_; }
    void ResetCounts() { counts_ = Counts(); }

    void initialize() override {}
    double getInitiationRand() override {
        ++counts_.initiation;
        return Next(kInitiation);
    }
    double getCessationRand() override {
        ++counts_.cessation;
        return Next(kCessation);
    }
    double getMortalityRand() override {
        ++counts_.mortality;
        return Next(kMortality);
    }
    double getIndividualRand() override {
        ++counts_.individual;
        return Next(kIndividual);
    }
    void resetStrategy() override {}
    void writeRNGState() override {}
    void incrementSubstreams() override {}
    std::vector<double> getRNGStateFingerprint() override { return {}; }

  private:
    double Next(Stream stream) {
        auto& s = scripts_[stream];
        std::size_t& at = positions_[stream];
        if (at < s.size()) return s[at++];
        if (!wrapped_) return fallback_;
        switch (stream) {
            case kInitiation:
                return wrapped_->getInitiationRand();
            case kCessation:
                return wrapped_->getCessationRand();
            case kMortality:
                return wrapped_->getMortalityRand();
            default:
                return wrapped_->getIndividualRand();
        }
    }

    double fallback_;
    std::unique_ptr<RNG_Strategy> wrapped_;
    std::vector<double> scripts_[kNumStreams];
    std::size_t positions_[kNumStreams] = {0, 0, 0, 0};
    Counts counts_;
    int* destroyed_ = nullptr;
};

#endif
