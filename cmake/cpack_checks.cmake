# Read by cpack before it packs. Without dpkg-shlibdeps (dpkg-dev) and file, CPack's DEB
# generator quietly makes a package with no Depends, which installs and then cannot start.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool dpkg-shlibdeps file)
    find_program(ORV_FOUND_${tool} ${tool})
    if(NOT ORV_FOUND_${tool})
      message(FATAL_ERROR "cpack: '${tool}' is missing, so the package's dependencies cannot be "
        "found; install dpkg-dev and file (bash tools/deps.sh package)")
    endif()
  endforeach()
endif()
