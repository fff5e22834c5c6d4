// The settings of VLMInterface, each described once: its R name (the property
// and the configuration-list field), its field and default, how configuration
// lists carry it and at which step useConfig applies it. The factory defaults,
// the exported lists, useConfig and its known fields are all read from the rows.
#ifndef VELMORA_RINTERFACE_VLM_SETTING_ROWS_H
#define VELMORA_RINTERFACE_VLM_SETTING_ROWS_H

#include <string>
#include <vector>

#include "rinterface/vlm_interface.h"

// How a configuration list carries a row's value.
enum class ListForm {
    kFormatVersion,  // "1.0", the version of the list format
    kText,           // the text as a character scalar
    kTextOrNA,       // the text, or character NA when it is empty
    kInteger,        // an integer scalar
    kSegments,       // the setting in intent lists, the count the last run used in
                     // reproducibility lists
    kIntentInteger,  // an integer scalar in intent lists only
    kSeeds,          // the current strategy's seeds (stored or default)
    kCohortYear,     // the last run's shared birth cohort, or NA
    // The last fixed-cohort request's repeat, race and sex, or NA.
    kFixedRepeat,
    kFixedRace,
    kFixedSex,
    kTimestamp,  // the time the list was built
};

// The steps of useConfig, in the order they run. Later steps see the effects of
// earlier ones: segments and threads are judged under the strategy in force
// before the list, seeds are matched to the strategy the list sets.
enum class ImportStep {
    kVersion,      // a version other than "1.0" is warned about
    kSegments,     // set_number_of_segments, under the strategy in force before the list
    kThreads,      // set_num_threads, or the deprecated run_multi_threaded
    kStrategy,     // set_rng_strategy, which may lower segments and threads
    kSeeds,        // into the seed list of the strategy now in force
    kAsGiven,      // stored without a test, as the property setters do
    kCohortYear,   // last-run record
    kFixedValues,  // repeat, race and sex: recorded only together
    kSource,       // provenance texts
    kNotApplied,   // known and accepted silently
};

struct SettingRow {
    const char* name;
    // The field of a text or integer setting (at most one is set).
    std::string VLMInterface::*text;
    int VLMInterface::*integer;
    // Its factory default; a null text default stands for the first packaged
    // table folder that exists (find_default_data_path).
    const char* textDefault;
    int integerDefault;
    ListForm form;
    ImportStep step;
    // The table folder and file names: a list that gives any of them without
    // the provenance texts empties those texts.
    bool locatesTables;
};

// The other fields useConfig knows: the deprecated thread switch (read with
// num_threads), what the package's R code adds to lists, and the
// reproducibility and debug elements (accepted without being applied).
extern const char* const kAcceptedOnlyFields[10];

#endif
