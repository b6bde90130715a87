// State of the selection window's module that the test window reads.
#pragma once

// The chosen work's number: 0 until a lab button is pressed, then the number
// of the last work chosen. Only the lab buttons write it.
inline int LabNumber = 0;
