// The texts of the queue trace: a queue's name in the driver log, a message's description, and
// bytes in hexadecimal.
#pragma once

#include <windows.h>

#include <string>

class SDK_DRIVERC;
class SDKMsgC;
class SDKQueueC;

// "m_qScan.", "m_qDriver.", "m_qExtra.", "m_qNextPage.", "m_qExtInfo.", "Unknown." or "(null)".
std::string GetQueueLogName(SDK_DRIVERC& driver, const SDKQueueC* queue);
// "<class>(<details>)", the class alone without details, "(null)" without a message.
std::string DescribeMessage(SDK_DRIVERC& driver, SDKMsgC* message);
// Each byte as two upper-case hexadecimal digits and a blank.
std::string HexBytes(const BYTE* bytes, DWORD count);
