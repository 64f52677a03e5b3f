#pragma once

#include <iostream>

// Has the save store say on a stream (standard error, as a rule) when the save stops being written,
// with the reason ("kvlma: the save is no longer being written: database or disk is full"), and when
// it is written again ("kvlma: the save is being written again"). The stream must outlive the store's
// use; the call replaces any earlier listener of the store.
void reportSaveStateOn(std::ostream& err);
