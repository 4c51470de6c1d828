# Lays out the application bundle from the built programs and the resources folder.
set(C "${BUNDLE}/Contents")
file(MAKE_DIRECTORY "${C}/MacOS" "${C}/Helpers" "${C}/PlugIns" "${C}/Resources")

file(REMOVE "${C}/Helpers/node")
if(NODE)
  file(CREATE_LINK "${NODE}" "${C}/Helpers/node" SYMBOLIC)
endif()

configure_file("${SOURCE}/bundle/Info.plist.in" "${C}/Info.plist" @ONLY)
if(EXISTS "${SOURCE}/resources")
  file(COPY "${SOURCE}/resources/" DESTINATION "${C}/Resources")
endif()
