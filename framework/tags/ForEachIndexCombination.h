// Runs an operation once for every combination of a tag's index tags, that is for each of the
// tag's value sets: the last index tag turns fastest, each through the values of its choice.
// Afterwards, also after an error, every index tag holds its value from before.
#pragma once

#include <functional>

class SDKTagBaseC;

void ForEachIndexCombination(SDKTagBaseC& tag, const std::function<void()>& operation);
