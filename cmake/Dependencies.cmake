# Imported targets for the system libraries, found through pkg-config.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext xrandr xinerama xi xfixes xtst xdamage x11-xcb xcb xcb-shm xcb-xfixes)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# libpng directly for PNG with straight alpha (Cairo premultiplies).
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(SOUND_LIBRARIES REQUIRED IMPORTED_TARGET alsa jack)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
# GIO alone (no display): content types, applications, the session bus.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)

# wxWidgets split into the non-GUI base (strings, used by every model) and the GUI.
add_library(vantyra_wx_base INTERFACE)
target_compile_definitions(vantyra_wx_base INTERFACE ${wxWidgets_DEFINITIONS})
target_include_directories(vantyra_wx_base SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_options(vantyra_wx_base INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(vantyra_wx_base INTERFACE ${VANTYRA_WX_BASE_LIBRARIES})

add_library(vantyra_wx_gui INTERFACE)
target_link_libraries(vantyra_wx_gui INTERFACE vantyra_wx_base ${VANTYRA_WX_GUI_LIBRARIES})

add_library(vantyra_wx_propgrid INTERFACE)
target_link_libraries(vantyra_wx_propgrid INTERFACE vantyra_wx_gui ${VANTYRA_WX_PROPGRID_LIBRARIES})
