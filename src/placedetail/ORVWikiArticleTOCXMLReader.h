#pragma once

#include <memory>
#include <string>
#include <vector>

#include "placedetail/ORVTOCObject.h"

// The number each entry of `toc` shows, as the page numbers its sections: a
// top-level entry its own number (`tocNumber`, or its place among the
// top-level entries when the page gives none), a sub-entry its parent's
// number and its place under that parent ("2", "2.1", "2.1.1", "2.2").
std::vector<std::string> contentsNumbers(const std::vector<ORVTOCObject>& toc);

// Told what the contents reader found; called on the parsing thread, each
// operation at most once per parse.
class ORVWikiArticleTOCXMLReaderDelegate {
 public:
  virtual ~ORVWikiArticleTOCXMLReaderDelegate() = default;
  // The contents in page order, without the left-out sections ("References",
  // "See also", ...), once their table has ended.
  virtual void finishedTOCParsing(std::vector<ORVTOCObject> toc) = 0;
  // The infobox element copied out as markup, once it has ended.
  virtual void finishedWikipediaInfoboxParsing(std::string infobox) = 0;
};

// Reads an offline article page (well-formed XHTML) once with an
// event-driven XML parser and hands its table of contents (the "table" or
// "div" with id "toc") and its infobox (the first element whose class list
// holds "infobox") to the delegate. The parser processes no namespaces, no
// document type definition and no external entity; HTML's named references
// ("&nbsp;", "&eacute;") are read as their characters, in text and (in a
// UTF-8 page) in attribute values, and an unknown one ("&foo;") is kept as
// written. A page that is not well-formed, or that declares a document type
// with declarations of its own, is read up to there and only what ended
// before it is delivered. The parse stops once both have been delivered.
//
// The infobox is written out again as markup with text and attribute values
// escaped, and without "script", "iframe", "object" and "embed" elements,
// "on..." attributes and "javascript:" URLs: the page comes from a download
// and its infobox is shown on a page of its own.
//
// One reader serves one parse, on the calling thread; readers share nothing.
class ORVWikiArticleTOCXMLReader {
 public:
  ORVWikiArticleTOCXMLReader() = default;
  ORVWikiArticleTOCXMLReader(const ORVWikiArticleTOCXMLReader&) = delete;
  ORVWikiArticleTOCXMLReader& operator=(const ORVWikiArticleTOCXMLReader&) = delete;

  // Held weakly: results for a delegate gone are dropped.
  void setDelegate(std::weak_ptr<ORVWikiArticleTOCXMLReaderDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Parses the page at a file: URL (or a plain path) and returns when it is
  // done, broken off, or cannot be read (then nothing is called).
  void parseXMLFromURL(const std::string& url);
  // The same for a page held in memory.
  void parseXMLData(const std::string& page);

  // The sections left out of the contents (an entry whose label equals one).
  static const std::vector<std::string>& leftOutSections();

 private:
  std::weak_ptr<ORVWikiArticleTOCXMLReaderDelegate> delegate_;
};
