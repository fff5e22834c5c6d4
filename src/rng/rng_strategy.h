// The engine's source of uniform random numbers: four named, independent
// streams (initiation, cessation, mortality, individual). A simulator owns
// exactly one strategy.
#ifndef VELMORA_RNG_RNG_STRATEGY_H
#define VELMORA_RNG_RNG_STRATEGY_H

#include <vector>

class RNG_Strategy {
  public:
    virtual ~RNG_Strategy() = default;
    // Creates the generators from the strategy's built-in default seeds.
    virtual void initialize() = 0;
    virtual double getInitiationRand() = 0;
    virtual double getCessationRand() = 0;
    virtual double getMortalityRand() = 0;
    virtual double getIndividualRand() = 0;
    // Returns the streams to a defined earlier point.
    virtual void resetStrategy() = 0;
    // Prints a description of the state to the console output.
    virtual void writeRNGState() = 0;
    // Moves every stream on to a substream the strategy has not used before.
    virtual void incrementSubstreams() = 0;
    // A short sequence of doubles that identifies the state.
    virtual std::vector<double> getRNGStateFingerprint() = 0;

  protected:
    RNG_Strategy() = default;
    RNG_Strategy(const RNG_Strategy&) = default;
    RNG_Strategy& operator=(const RNG_Strategy&) = default;
};

#endif
