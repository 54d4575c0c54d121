// Taking a message from a queue that only the calling thread reads, without waiting: the scan
// thread empties its held-back queue this way (a queue time-out of 0 would wait for ever).
#pragma once

class SDKMsgC;
class SDKQueueC;

// The next message (the caller owns it), or null when the queue is empty.
SDKMsgC* TakeWithoutWaiting(SDKQueueC& queue);
