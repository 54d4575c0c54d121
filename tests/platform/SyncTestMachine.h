// A fresh machine for each test of the synchronisation services: its own root and runtime
// folders (so named objects of one test never meet another's), and the clock back at real
// speed afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "support/TemporaryMachine.h"
#include "tovex/clock.h"

class SyncTestMachine : public tovex::test::MachineTest {};
