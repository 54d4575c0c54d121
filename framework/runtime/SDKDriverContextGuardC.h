// Scope guard that makes a driver the run-time module's current driver context, so that texts
// translated inside it are looked up in that driver's localisation file. Nested guards of one
// driver tell the run-time module only on the outermost entry and exit.
#pragma once

class SDKDriverBaseC;

class SDKDriverContextGuardC {
public:
    explicit SDKDriverContextGuardC(SDKDriverBaseC* driver);
    ~SDKDriverContextGuardC();
    SDKDriverContextGuardC(const SDKDriverContextGuardC&) = delete;
    SDKDriverContextGuardC& operator=(const SDKDriverContextGuardC&) = delete;

private:
    SDKDriverBaseC* driver_;
};
