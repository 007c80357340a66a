#pragma once

// Where things are in a Tavrel EPG bundle. On Linux the console travels as a folder laid
// out like a macOS app bundle, so that finding the running copy and checking an update
// work the same on both:
//   Tavrel EPG.app/Contents/Info.plist              identifier, version, build
//   Tavrel EPG.app/Contents/bin/tavrel-epg           the program (runpath $ORIGIN/../lib)
//   Tavrel EPG.app/Contents/lib/libtavrel-app.so     the application library
//   Tavrel EPG.app/Contents/Resources/               icon and desktop entry
//   Tavrel EPG.app/Contents/bundle-signature.json    the detached signature
// docs/update.md describes it.
namespace BundleLayout {

inline constexpr const char* kBundleName = "Tavrel EPG.app";
inline constexpr const char* kInfoPlist = "Contents/Info.plist";
inline constexpr const char* kProgram = "Contents/bin/tavrel-epg";

}  // namespace BundleLayout
