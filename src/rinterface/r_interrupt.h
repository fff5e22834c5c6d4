// R's answer to the core's question whether the user asked to stop (Ctrl-C or
// Esc), for as long as a core run from R lasts.
#ifndef VELMORA_RINTERFACE_R_INTERRUPT_H
#define VELMORA_RINTERFACE_R_INTERRUPT_H

// Installs the R probe on construction and removes it on destruction. R's own
// interrupt check runs in a top-level context, so it can never jump over C++
// frames; a pending interrupt is taken over by the core, which stops the run
// and reports it, and the caller then raises the interrupt in R.
class ScopedRInterruptProbe {
  public:
    ScopedRInterruptProbe();
    ~ScopedRInterruptProbe();
    ScopedRInterruptProbe(const ScopedRInterruptProbe&) = delete;
    ScopedRInterruptProbe& operator=(const ScopedRInterruptProbe&) = delete;
};

#endif
