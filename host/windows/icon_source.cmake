# The icon's source as make_icon_source writes it, with the icon's own
# declarations in place of the Linux window's header.
file(READ "${IN}" text)
string(REPLACE "host/window/window_icon.h" "host/windows/window_icon_pixels.h" text "${text}")
file(WRITE "${OUT}" "${text}")
