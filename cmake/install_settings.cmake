# Run by `cmake --install`: writes the machine-wide settings file that names
# the install folder, and registers the program and its design files with the
# desktop (a .desktop entry with the icon that the install put in
# share/icons, and a MIME type for "*.qor"). The entry names the icon by its
# path, so that it shows also when the prefix is not among the desktop's data
# folders.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(WRITE "${root}/etc/quenwick-install.conf"
     "; Written by the install: the folder that holds bin/, res/, help/ and libBackup/.\n"
     "[Pellworth/Quenwick/2.00]\nInstallDir=${CMAKE_INSTALL_PREFIX}\n")
file(WRITE "${root}/share/applications/quenwick.desktop"
     "[Desktop Entry]\nType=Application\nName=Quenwick\nComment=Short-range radio link design\n"
     "Exec=\"${CMAKE_INSTALL_PREFIX}/bin/quenwick\" %f\nMimeType=application/x-quenwick-design;\n"
     "Icon=${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/scalable/apps/quenwick.svg\n"
     "Categories=Science;Engineering;Electronics;\nTerminal=false\n")
file(WRITE "${root}/share/mime/packages/quenwick.xml"
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
     "  <mime-type type=\"application/x-quenwick-design\">\n"
     "    <comment>Quenwick Document</comment>\n"
     "    <glob pattern=\"*.qor\"/>\n"
     "  </mime-type>\n"
     "</mime-info>\n")
