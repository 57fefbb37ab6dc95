# Writes the licence notice that ships beside WebView2Loader.dll: what the
# file is and where it comes from, then Microsoft's licence text from the SDK
# package, unchanged. Run with -DLICENSE=<LICENSE.txt> -DVERSION=<version>
# -DOUTPUT=<notice file>.
file(READ ${LICENSE} licence_text)
file(WRITE ${OUTPUT}
"WebView2Loader.dll

velmora-desktop.exe starts the Microsoft Edge WebView2 engine through Microsoft's
WebView2 loader, WebView2Loader.dll, shipped beside it unchanged from the NuGet
package Microsoft.Web.WebView2 ${VERSION} (build/native/x64). The loader is
Microsoft's work and is redistributed under Microsoft's licence for that package,
reproduced below from the package's LICENSE.txt. The WebView2 runtime itself is
not included: the program uses the Evergreen runtime installed on the machine.

------------------------------------------------------------------------------

${licence_text}")
