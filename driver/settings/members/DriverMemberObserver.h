// Lets a test watch the tag members of the maker's driver class being built and destroyed: the
// member classes report each member once it is registered and again when it is destroyed. No
// observer is installed in the driver.
#pragma once

#include <cstddef>

class SDKTagBaseC;

// `built` true: the member at `position` is built and registered; false: it is being destroyed.
using DriverMemberObserver = void (*)(size_t position, SDKTagBaseC& member, bool built);

// Installs the observer of every driver of the process (null: none); returns the previous one.
DriverMemberObserver SetDriverMemberObserver(DriverMemberObserver observer);

void NotifyDriverMember(size_t position, SDKTagBaseC& member, bool built);
