"""device clock: the device's age, as its programs' tick count gives it.

  device clock DIR                  print the age in milliseconds
  device clock DIR --uptime-ms N    make the device N ms old now

The age counts from the start of the device's first program (device start),
so rules such as "more than 100 s after the device started" can be tried
without waiting.
"""

import halvex_device as dev


def clock(device, uptime_ms=None):
    dev.device_info(device)
    if uptime_ms is not None:
        dev.set_uptime(device, uptime_ms)
    age = dev.uptime(device)
    print("not started" if age is None else age)


def register(subparsers):
    p = subparsers.add_parser("clock", help="read or set the device's age")
    p.add_argument("dir")
    p.add_argument("--uptime-ms", type=int, help="make the device this old (ms)")
    p.set_defaults(func=lambda a: clock(a.dir, a.uptime_ms))
