# cmake --build <dir> --target package: a Debian package of what
# cmake --install puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillory developers")
set(CPACK_PACKAGE_CONTACT "The Quillory developers <quillory@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillory.example.org/)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "plain-text journal with a Japanese user interface
Quillory keeps one text file per day (code page 932), named after its date,
in a journal folder. A tree of years, months and days leads to every entry;
each entry opens in its own editor window inside the main window, and on the
first start of a new day today's entry opens by itself. Function keys insert
text templates, and one command packs the journal into an LHA archive.")
# The libraries the program links come from dpkg-shlibdeps. What it loads
# or draws with at run time the computation cannot see: a Japanese font
# (the faces the designed font falls back to, in its order) and Qt's
# Japanese catalog. Debian's libqt6gui6 carries the X11 platform plugin
# itself; Wayland's comes with qt6-wayland.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic | fonts-takao-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
