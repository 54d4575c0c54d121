// The still-image USB kernel driver's device control interface: the control codes a scanner
// driver sends to "\\.\usbscan<N>" and the records they carry.
#pragma once

#include "windef.h"

// Device control codes (device type 0x8000, buffered, any access).
#define IOCTL_WAIT_ON_DEVICE_EVENT 0x80002008u
#define IOCTL_READ_REGISTERS 0x8000200Cu
#define IOCTL_WRITE_REGISTERS 0x80002010u
#define IOCTL_GET_DEVICE_DESCRIPTOR 0x80002018u

// The input of IOCTL_READ_REGISTERS and IOCTL_WRITE_REGISTERS: one vendor control transfer.
// uOffset becomes the request's value field and uIndex its index field. A write sends uLength
// bytes from pbyData; a read returns uLength bytes in the control call's output buffer.
typedef struct _IO_BLOCK {
    ULONG uOffset;
    ULONG uLength;
    PUCHAR pbyData;
    ULONG uIndex;
} IO_BLOCK, *PIO_BLOCK;

// The output of IOCTL_GET_DEVICE_DESCRIPTOR: 8 bytes, little-endian.
typedef struct _DEVICE_DESCRIPTOR {
    USHORT usVendorId;
    USHORT usProductId;
    USHORT usBcdDevice;
    USHORT usLanguageId;
} DEVICE_DESCRIPTOR, *PDEVICE_DESCRIPTOR;
