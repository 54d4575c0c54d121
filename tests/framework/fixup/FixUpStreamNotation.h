// The compact notation in which the fix-up layer tests write the message streams they put and
// read: "S" window start, "D" window done, "E<code>" error, "T<tag>=<value>" tag long, "X" scan
// done, "N" next page. Data messages are each test's own: it makes them from any other text and
// writes them back as text itself.
#pragma once

#include <functional>
#include <string>

class SDKMsgC;
class SDKMsgDataBaseC;

SDKMsgC* MakeStreamMessage(const std::string& text,
                           const std::function<SDKMsgC*(const std::string&)>& makeData);
// "?" for a kind the notation has no letter for.
std::string DescribeStreamMessage(SDKMsgC& message,
                                  const std::function<std::string(SDKMsgDataBaseC&)>& describeData);
