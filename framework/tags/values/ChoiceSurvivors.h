// The filtering that a list or range choice applies when a tag hands it the application's
// choice modifications: the candidates that the modifications admit, in their order, and
// whether the default was among them. When nothing survives, the middle candidate is offered
// alone, so that an application can never empty a tag's choices.
#pragma once

#include <windows.h>

#include <vector>

template <class T>
struct ChoiceSurvivors {
    std::vector<T> values;
    bool defaultKept = false;
};

// `count` must be at least 1. `admits` and `isDefault` are called with each candidate.
template <class T, class Admits, class IsDefault>
ChoiceSurvivors<T> SelectChoiceSurvivors(const T* candidates, LONG count, Admits admits,
                                         IsDefault isDefault) {
    ChoiceSurvivors<T> survivors;
    survivors.values.reserve(static_cast<size_t>(count));
    for (LONG index = 0; index < count; ++index) {
        const T& candidate = candidates[index];
        if (admits(candidate)) {
            survivors.defaultKept = survivors.defaultKept || isDefault(candidate);
            survivors.values.push_back(candidate);
        }
    }
    if (survivors.values.empty()) {
        survivors.values.push_back(candidates[count / 2]);
    }
    return survivors;
}
