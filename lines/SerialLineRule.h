#pragma once
// Which tty devices are serial lines an instrument may hang on, one rule for
// the list and for hot-plug alike:
//  - ttyUSB* and ttyACM* always: they exist only while an adapter is there;
//  - ttyS* only when a real UART is behind it: the device has a parent with a
//    driver (looking past the serial core's own port and controller devices),
//    and the port's type is known and not "unknown". Most PCs register four
//    ttyS placeholders with no hardware; those report the unknown type.
//    The type comes from sysfs (readable by anyone, no open); without that
//    attribute the line is opened non-blocking for TIOCGSERIAL, and a line
//    we may not open is kept on its driver alone;
//  - never ptys, virtual consoles or anything else.
struct udev_device;

// Whether a kernel name (ttyUSB0, ttyACM3, ttyS0) is of a family that may be
// a line. Used alone for devices that have gone, whose UART cannot be asked.
bool IsSerialLineName(const char* sysname);

// The whole rule for a device that is present.
bool IsSerialLineDevice(udev_device* tty);

// The ancestor that says what drives the line (the serial core's own port and
// controller devices skipped), or null. Owned by tty, as udev's parents are.
udev_device* LineDriverParent(udev_device* tty);
