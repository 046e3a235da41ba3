#ifndef REDEZE_INPUT_XML_CHECK_H
#define REDEZE_INPUT_XML_CHECK_H

#include <cstddef>

// True when the engine's XML reader (Irrlicht 1.8's CXMLReaderImpl, as
// IFileSystem::createXMLReader makes it) can read these file bytes to the
// end without leaving its buffer. Its scans for a closing '>', blank or '='
// do not stop at the end of the text, and a short comment or CDATA section
// ("<!>", "<![]]]]]]>") makes it copy a string of negative length: a file
// that ends inside a tag, or such a section, crashes it. This walks the
// text exactly as the reader will (byte order marks, wide text, node by
// node) with every step bounds-checked, and says whether the real reader
// may be let loose on it. Well-formed files always pass.
bool engine_can_read_xml(const char* data, std::size_t size);

#endif
