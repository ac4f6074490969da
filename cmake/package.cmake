# The Debian package veltra_<version>_<arch>.deb, made by CPack from the
# install rules (scripts/package configures a Release build for /usr and runs
# cpack -G DEB). Its dependencies come from the programs' libraries
# (dpkg-shlibdeps); the desktop's own triggers (fontconfig, icon cache,
# desktop database, shared-mime-info, man-db) take up the installed files,
# so the package needs no scripts of its own.

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/veltra)
install(FILES dist/copyright DESTINATION ${doc_dir})

# The changelog of the package is the release list of the AppStream
# metadata, in the form Debian reads.
set(changelog_text "")
file(READ ${CMAKE_SOURCE_DIR}/dist/org.example.veltra.metainfo.xml metainfo)
string(REGEX MATCHALL "<release [^<]*>[^<]*<description>[^<]*<p>[^<]*</p>" releases "${metainfo}")
foreach(release ${releases})
  string(REGEX REPLACE ".*version=\"([^\"]+)\".*" "\\1" version "${release}")
  string(REGEX REPLACE ".*date=\"([^\"]+)\".*" "\\1" date "${release}")
  string(REGEX REPLACE ".*<p>(.*)</p>" "\\1" notes "${release}")
  string(REGEX REPLACE "[ \n]+" " " notes "${notes}")
  string(STRIP "${notes}" notes)
  # Lines of at most 80 characters, continued under the text of the item.
  string(REPLACE " " ";" words "${notes}")
  set(notes "")
  set(line "")
  foreach(word ${words})
    string(LENGTH "    ${line} ${word}" width)
    if(line AND width GREATER 80)
      string(APPEND notes "${line}\n    ")
      set(line "${word}")
    elseif(line)
      string(APPEND line " ${word}")
    else()
      set(line "${word}")
    endif()
  endforeach()
  string(APPEND notes "${line}")
  execute_process(COMMAND date -R -u -d "${date}" OUTPUT_VARIABLE rfc_date OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(APPEND changelog_text "veltra (${version}) unstable; urgency=medium\n\n  * ${notes}\n\n"
         " -- The Veltra developers <veltra@example.org>  ${rfc_date}\n\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/package/changelog "${changelog_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/org.example.veltra.metainfo.xml)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nfk ${CMAKE_BINARY_DIR}/package/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
add_custom_target(veltra_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${doc_dir} OPTIONAL)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Veltra developers <veltra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draughts (checkers) in twelve variants: play, record, analyse")
set(CPACK_PACKAGE_DESCRIPTION "Veltra plays draughts on four boards: Russian, English, Brazilian, Pool,
Italian, Czech, Spanish and Thai on 8x8, International and Frisian on 10x10,
Spantsiretti on 10x8 and Canadian on 12x12. It plays against you with a
clock, analyses positions and games, keeps games in databases, reads and
writes PDN, and has opening books and endgame databases.
.
The package holds the desktop program veltra and the command-line tool
veltra-cli, which does the same work with games, databases, books and
endgame databases in a terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://veltra.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
