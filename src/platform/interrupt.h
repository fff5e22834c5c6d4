// Lets the user stop a long run. A host installs a probe that the core calls on
// the main thread; a stop it reports is remembered in a flag that worker threads
// read, so that no thread but the main one ever asks the host.
#ifndef VELMORA_PLATFORM_INTERRUPT_H
#define VELMORA_PLATFORM_INTERRUPT_H

namespace platform {

// True when the user has asked to stop. Called on the main thread only; it must
// neither throw nor jump. A stop it reports is not reported again.
using InterruptProbe = bool (*)();

// Installs the host's probe; null removes it (nothing is then ever asked).
void InstallInterruptProbe(InterruptProbe probe);

// Forgets a stop remembered from an earlier run.
void ClearInterrupt();

// True once a stop has been seen: on the main thread the probe is asked first,
// on any other thread only the remembered answer is read. Cheap on workers.
bool InterruptRequested();

// The remembered answer alone, on any thread, without asking the probe.
bool InterruptSeen();

}  // namespace platform

#endif
