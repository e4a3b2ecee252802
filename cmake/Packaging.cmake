# Installation and packages.
#
#   cmake --install build/default --prefix /some/prefix
#       bin/raeval and bin/raeval-check, their manual pages under
#       share/man/man1, and the README with its guides (docs/*.md under
#       docs), the licence (as copyright), the changelog and the examples
#       (the exercise sheets under examples/sheets) under share/doc/raeval;
#       for the notebooks, the %%ra extension (raeval_magic) and the module
#       every host adapter shares (raeval_host.py) in Python's module folder
#       (RAEVAL_PYTHON_DIR, Debian's lib/python3/dist-packages), and
#       raeval-trace, which draws its operator trees, in lib/raeval
#   cd build/default && cpack -G DEB        (or: make package)
#       raeval_VERSION_ARCH.deb, installing under /usr, and
#       python3-raeval_VERSION_ARCH.deb, the notebook extension and the
#       module of the host adapters, with raeval-trace (the component
#       "notebook"; everything else is the component "raeval")
#   cmake --build build/default --target release-static   (or: make static)
#       under build/default/release, the files for course hosts:
#       raeval-VERSION-linux-x86_64.tar.gz (raeval, raeval-check and
#       raeval-trace linked statically, README.md with its guides and
#       LICENSE),
#       raeval-coderunner-VERSION.xml (CodeRunner's question type, with
#       raeval-check inside, and an example question on the sailors sheet)
#       and raeval_magic-VERSION-py3-none-any.whl (the %%ra extension)
#   cd build/windows && cpack -G ZIP        (or: make windows)
#       raeval-VERSION-windows-x86_64.zip: raeval.exe, raeval-check.exe,
#       README.md, LICENSE, the guides and the examples, side by side in
#       one folder
#
# The Debian package's maintainer is the cache variable RAEVAL_MAINTAINER,
# "Name <address>". It defaults to DEBFULLNAME and DEBEMAIL from the
# environment, as Debian's own tools do, and otherwise names the project's
# developers:
#   cmake --preset default -DRAEVAL_MAINTAINER="Ann Lee <ann@example.org>"

set(RAEVAL_EXAMPLE_FILES PATTERN "*.txt" PATTERN "*.expected" PATTERN "*.sheet"
    PATTERN "*.answers")
# The guides the README points to, installed beside it so that its links hold.
file(GLOB RAEVAL_GUIDES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)

if(WIN32)
  install(TARGETS raeval raeval-check RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${RAEVAL_GUIDES} DESTINATION docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples
          FILES_MATCHING ${RAEVAL_EXAMPLE_FILES})

  set(CPACK_PACKAGE_NAME raeval)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SOURCE_GENERATOR "")
  set(CPACK_PACKAGE_FILE_NAME raeval-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME raeval)

if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(default_maintainer "raeval developers <raeval-developers@users.noreply.invalid>")
endif()
set(RAEVAL_MAINTAINER "${default_maintainer}" CACHE STRING
    "The Debian package's maintainer, as Name <address>")
# The date of this version's changelog entry, in RFC 5322 form.
set(RAEVAL_RELEASE_DATE "Wed, 09 Dec 2026 00:00:00 +0000")

# The licence in Debian's machine-readable copyright format, made from
# LICENSE: its first line is the title, its third the copyright line.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
list(GET licence_lines 2 copyright_line)
string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright_holder "${copyright_line}")
list(SUBLIST licence_lines 4 -1 licence_body)
set(licence_text "")
set(paragraph_break "")
foreach(line IN LISTS licence_body)
  if(line STREQUAL "")
    set(paragraph_break "\n .")
  else()
    string(APPEND licence_text "${paragraph_break}\n ${line}")
    set(paragraph_break "")
  endif()
endforeach()
set(doc_build_dir ${PROJECT_BINARY_DIR}/doc)
file(CONFIGURE OUTPUT ${doc_build_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: raeval

Files: *
Copyright: ${copyright_holder}
License: Expat

License: Expat${licence_text}
")
file(CONFIGURE OUTPUT ${doc_build_dir}/changelog CONTENT
"raeval (${PROJECT_VERSION}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}.

 -- ${RAEVAL_MAINTAINER}  ${RAEVAL_RELEASE_DATE}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The manual page and the changelog are installed compressed, without a name
# or a time stamp in the gzip header, so that every build gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(page IN ITEMS raeval raeval-check)
  add_custom_command(OUTPUT ${doc_build_dir}/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/man/${page}.1 > ${doc_build_dir}/${page}.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 VERBATIM)
endforeach()
add_custom_command(OUTPUT ${doc_build_dir}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${doc_build_dir}/changelog > ${doc_build_dir}/changelog.gz
  DEPENDS ${doc_build_dir}/changelog VERBATIM)
add_custom_target(raeval_docs ALL DEPENDS ${doc_build_dir}/raeval.1.gz
  ${doc_build_dir}/raeval-check.1.gz ${doc_build_dir}/changelog.gz)

install(TARGETS raeval raeval-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The notebook extension and what it runs: Python modules of the standard
# library and IPython alone, where Debian's python3 finds them.
set(RAEVAL_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python modules go, below the prefix")
install(TARGETS raeval-trace RUNTIME DESTINATION lib/raeval COMPONENT notebook)
install(FILES ${PROJECT_SOURCE_DIR}/hosts/common/raeval_host.py DESTINATION ${RAEVAL_PYTHON_DIR}
        COMPONENT notebook)
install(FILES ${PROJECT_SOURCE_DIR}/hosts/jupyter/raeval_magic/__init__.py
        DESTINATION ${RAEVAL_PYTHON_DIR}/raeval_magic COMPONENT notebook)
install(FILES ${doc_build_dir}/copyright ${doc_build_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-raeval COMPONENT notebook)
install(FILES ${doc_build_dir}/raeval.1.gz ${doc_build_dir}/raeval-check.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${doc_build_dir}/copyright ${doc_build_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${RAEVAL_GUIDES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING ${RAEVAL_EXAMPLE_FILES})
get_target_property(raeval_link_options raeval LINK_OPTIONS)
if("-static" IN_LIST raeval_link_options)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME raeval)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/python3-raeval.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME python3-raeval
          COMPONENT notebook)
endif()

# The release files for course hosts. Each binary in them must be static:
# hosts run it on systems whose C library may be older than the builder's.
find_program(RAEVAL_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(RAEVAL_PYTHON3 python3)
set(release_dir ${PROJECT_BINARY_DIR}/release)
set(release_name raeval-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(staged ${PROJECT_BINARY_DIR}/release-staging/${release_name})
if("-static" IN_LIST raeval_link_options)
  set(check_static ${CMAKE_COMMAND} -E true)
else()
  set(check_static ${CMAKE_COMMAND} -E echo "release-static: raeval is not linked statically"
      COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(release-static
  COMMAND ${check_static}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged} ${release_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staged} ${release_dir}
  COMMAND ${CMAKE_STRIP} -o ${staged}/raeval $<TARGET_FILE:raeval>
  COMMAND ${CMAKE_STRIP} -o ${staged}/raeval-check $<TARGET_FILE:raeval-check>
  COMMAND ${CMAKE_STRIP} -o ${staged}/raeval-trace $<TARGET_FILE:raeval-trace>
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${staged}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/docs
  COMMAND ${CMAKE_COMMAND} -E copy ${RAEVAL_GUIDES} ${staged}/docs
  COMMAND ${CMAKE_COMMAND} -E chdir ${staged}/.. ${CMAKE_COMMAND} -E tar czf
          ${release_dir}/${release_name}.tar.gz --mtime=2026-12-09 ${release_name}
  COMMAND ${RAEVAL_PYTHON3} ${PROJECT_SOURCE_DIR}/hosts/coderunner/make_prototype.py
          --exercise never-red ${staged}/raeval-check
          ${PROJECT_SOURCE_DIR}/examples/sheets/sailors.sheet
          ${release_dir}/raeval-coderunner-${PROJECT_VERSION}.xml
  COMMAND ${RAEVAL_PYTHON3} ${PROJECT_SOURCE_DIR}/hosts/jupyter/make_wheel.py ${PROJECT_VERSION}
          ${release_dir}
  DEPENDS raeval raeval-check raeval-trace
  COMMENT "The release files for course hosts, in ${release_dir}"
  VERBATIM)

set(CPACK_PACKAGE_NAME raeval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "raeval developers")
set(CPACK_PACKAGE_CONTACT "${RAEVAL_MAINTAINER}")
# The synopsis of both packages; each has a description of its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluator of relational-algebra queries over tables in a text file")
string(CONCAT CPACK_DEBIAN_RAEVAL_DESCRIPTION
  "raeval reads one text file that holds a query and the tables it runs on,\n"
  "and writes an echo of the input followed by the result table, or a single\n"
  "ERROR line. Queries are written in prefix notation with UNION, MINUS,\n"
  "PRODUCT, PROJECT, RENAME and SELECT, whose conditions are built from EQ,\n"
  "NEQ, LT, LTE, GT, GTE, AND, OR and NOT. It is meant for learning and\n"
  "teaching relational algebra. raeval-check checks answers against the\n"
  "reference queries of an exercise sheet on every instance, shows the\n"
  "smallest tables on which a wrong answer differs, and writes plain text,\n"
  "JSON or Gradescope reports.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
# Folders in the package as Debian has them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RAEVAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the shared libraries the binary needs: the C and
# C++ libraries for a dynamic raeval, nothing for a static one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Two packages: raeval, which needs nothing, and python3-raeval, the Python
# modules for notebooks and course hosts, which needs Python and raeval.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL raeval notebook)
set(CPACK_DEBIAN_RAEVAL_PACKAGE_NAME raeval)
set(CPACK_DEBIAN_NOTEBOOK_PACKAGE_NAME python3-raeval)
set(CPACK_DEBIAN_NOTEBOOK_PACKAGE_SECTION python)
set(CPACK_DEBIAN_NOTEBOOK_PACKAGE_DEPENDS "python3:any, raeval (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_NOTEBOOK_PACKAGE_RECOMMENDS "python3-ipython")
string(CONCAT CPACK_DEBIAN_NOTEBOOK_DESCRIPTION
  "The Python modules for notebooks and course hosts. The %%ra cell magic\n"
  "for IPython and Jupyter runs a relational-algebra query with raeval over\n"
  "tables given in the notebook and shows the result as a table, its\n"
  "operator tree where asked, or the verdict of raeval-check on an exercise\n"
  "with the counterexample. raeval_host is the module with which course\n"
  "hosts (PrairieLearn, Moodle CodeRunner, Dodona) run raeval-check on a\n"
  "student's answer.")

include(CPack)
