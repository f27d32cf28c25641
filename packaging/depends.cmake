# Run by cpack on the staged package (CPACK_PRE_BUILD_SCRIPTS): its Depends
# are the library scan of the staged program and what the build adds, merged
# by dpkg's own rules, as dpkg-gencontrol merges them for Debian's package, so
# that a library named by both is named once, at the higher version. CPack's
# own scan would only append its list to the build's.
set(scan ${CPACK_TEMPORARY_DIRECTORY}/../depends-scan)
file(REMOVE_RECURSE ${scan})
# dpkg-shlibdeps wants a source package's debian/control where it runs, and
# the program in a package's folder (one with DEBIAN/).
file(WRITE ${scan}/debian/control "")
file(MAKE_DIRECTORY ${scan}/package/DEBIAN)
file(COPY ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_QUAD3_PROGRAM}
  DESTINATION ${scan}/package)
execute_process(COMMAND dpkg-shlibdeps -O package/quad3
  WORKING_DIRECTORY ${scan} OUTPUT_VARIABLE scanned OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${scan})
string(REGEX REPLACE "^shlibs:Depends=" "" scanned "${scanned}")
execute_process(COMMAND perl -MDpkg::Deps -e [[
    my $depends = deps_parse(join(", ", grep { length } @ARGV));
    $depends->simplify_deps(Dpkg::Deps::KnownFacts->new);
    print $depends->output;
  ]] "${CPACK_DEBIAN_PACKAGE_DEPENDS}" "${scanned}"
  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_DEPENDS COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
