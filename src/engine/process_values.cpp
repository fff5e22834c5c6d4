// Process-wide values of the engine.
#include "engine/smoking_simulator.h"

short wSIM_CUTOFF_YEAR = 2200;
const short wMIN_IMMEDIATE_CESSATION_YEAR = 1910;
// Each row is ten bytes: the nine characters of "All Races" plus the terminator. A longer label
// needs wider rows.
const char sRACE_LABELS[2][10] = {"All Races", "White"};
const char sSEX_LABELS[2][7] = {"Male", "Female"};
bool gWithHoldTags = false;

std::mutex Smoking_Simulator::dataMutex;
