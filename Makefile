# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
export BUILD_DIR

.PHONY: run test bench build fuzz clean

# The program and the tools make run calls (tests and benchmarks are make
# test's and make bench's).
build:
	scripts/setup --target run-programs

# make run: first Liechtenstein, imported from the OpenStreetMap extract
# beside the project and installed into a fresh storage directory, with
# mosaics at zooms 12 and 15; then the city package of Porto, imported the
# same way (else the small test city of data/testcity), installed last, so
# that it is the active map the window opens on, with its English articles
# (the article set citygen writes beside the package, installed as the article
# service does); then two mosaics of its
# densest part, drawn through the tile source, in $(BUILD_DIR)/out, and the
# first five places the search thread finds as "Bolsa" is typed; the map
# screen on a phone and on a tablet with a search for "Bolsa" shown on the
# map, and the article viewer on Palácio da Bolsa and on the first article
# of its "See also", as PNGs in $(BUILD_DIR)/out; the map server's files
# (demo-mapserver below). Last, when a display is there, the program opens
# its window over the active map with a local Hub and map server running
# (scripts/demo-window), which stop when the window closes; without a
# display it says so.
OSM_DATA ?= ../shared/data/osm
DEMO_STORAGE = $(BUILD_DIR)/demo-storage
DEMO_HUB = $(BUILD_DIR)/demo-hub
DEMO_MAPSERVER = $(BUILD_DIR)/demo-mapserver
DEMO_MAPS = $(DEMO_STORAGE)/Documents
CITYGEN = $(BUILD_DIR)/bin/citygen

run: build
	rm -rf $(DEMO_STORAGE) $(DEMO_HUB) $(DEMO_MAPSERVER) && mkdir -p $(DEMO_MAPS)
	@if [ -f $(OSM_DATA)/porto.osm.pbf ]; then \
	  if [ -f $(OSM_DATA)/liechtenstein.osm.pbf ]; then \
	    $(CITYGEN) osm --in $(OSM_DATA)/liechtenstein.osm.pbf --out $(DEMO_MAPS) --name Liechtenstein \
	      --base liechtenstein --map-id 9002 --country LI --categories data/osm/categories.json \
	      --style data/osm/style.json --wikipedia data/osm/wikipedia.json --hotels data/osm/hotels.json \
	      --scores data/osm/scores.json --category-db $(BUILD_DIR)/share/orvane/category_names.sqlite && \
	    $(BUILD_DIR)/bin/orvane --headless --storage $(DEMO_STORAGE) --install liechtenstein.orvdb \
	      --map-id 9002 \
	      --map-name Liechtenstein --country LI --mosaics $(BUILD_DIR)/out --mosaic-zooms 12,15 \
	      --attribution "© OpenStreetMap contributors"; \
	  fi && \
	  $(CITYGEN) osm --in $(OSM_DATA)/porto.osm.pbf --out $(DEMO_MAPS) --name Porto --base porto \
	    --map-id 9001 --country PT --categories data/osm/categories.json \
	    --style data/osm/style.json --wikipedia data/osm/wikipedia.json --hotels data/osm/hotels.json \
	    --scores data/osm/scores.json \
	    --category-db $(BUILD_DIR)/share/orvane/category_names.sqlite && \
	  $(BUILD_DIR)/bin/orvane --headless --storage $(DEMO_STORAGE) --install porto.orvdb --map-id 9001 \
	    --map-name Porto --country PT --mosaics $(BUILD_DIR)/out \
	    --attribution "© OpenStreetMap contributors" && \
	  $(BUILD_DIR)/bin/orvane-article --storage $(DEMO_STORAGE) --map 9001 --lang en \
	    --install $(DEMO_MAPS)/wikipedia_9001_en.zip && \
	  $(BUILD_DIR)/bin/orvane-search --storage $(DEMO_STORAGE) --map 9001 --first 5 Bol Bols Bolsa && \
	  $(BUILD_DIR)/bin/orvane-screen map --storage $(DEMO_STORAGE) --search Bolsa \
	    -o $(BUILD_DIR)/out/porto-phone-map-screen.png && \
	  $(BUILD_DIR)/bin/orvane-screen map --storage $(DEMO_STORAGE) --idiom tablet --search Bolsa \
	    -o $(BUILD_DIR)/out/porto-tablet-map-screen.png && \
	  $(BUILD_DIR)/bin/orvane-screen guide --storage $(DEMO_STORAGE) --map 9001 \
	    --location 41.1486,-8.6110 --nearby -o $(BUILD_DIR)/out/porto-nearby.png && \
	  $(BUILD_DIR)/bin/orvane-screen guide --storage $(DEMO_STORAGE) --map 9001 --idiom tablet \
	    --location 41.1486,-8.6110 --node 14 -o $(BUILD_DIR)/out/porto-tablet-hotels.png && \
	  $(BUILD_DIR)/bin/orvane-article --storage $(DEMO_STORAGE) --map 9001 "Palácio da Bolsa" \
	    --follow 1 -o $(BUILD_DIR)/out/porto-article.png && \
	  $(MAKE) --no-print-directory guide-edition demo-mapserver; \
	else \
	  echo "run: no $(OSM_DATA)/porto.osm.pbf; the test city of data/testcity instead" && \
	  $(CITYGEN) package --city data/testcity/city.json --out $(DEMO_MAPS) && \
	  $(CITYGEN) binarymap --in data/testcity/map.json --out $(DEMO_MAPS)/vienna.orvbin && \
	  $(CITYGEN) style --in data/testcity/style.json --out $(DEMO_MAPS)/orvane_1373637631 --name orvane && \
	  $(CITYGEN) addon --in data/testcity/addon.json --out $(DEMO_MAPS)/vienna.orvdbAddon && \
	  $(BUILD_DIR)/bin/orvane --headless --storage $(DEMO_STORAGE) --install vienna.orvdb --map-id 1 \
	    --map-name Vienna --country AT --mosaics $(BUILD_DIR)/out; \
	fi
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  scripts/demo-window $(BUILD_DIR) $(DEMO_STORAGE); \
	else \
	  echo "run: no display (DISPLAY or WAYLAND_DISPLAY), so no window; the pictures are in $(BUILD_DIR)/out"; \
	fi

# The map server's files for the window of make run (scripts/demo-window
# serves them): a catalogue of Porto and Liechtenstein, one version newer
# than the ones installed, so that the map store offers their updates, and
# of Monaco, imported from its extract, to download; each package zipped as
# the server offers it (database, add-ons, binary map and indexes), the
# style sheet and Porto's articles. The demo storage gets the same
# catalogue, as after a refresh (the program refreshes it only before a
# download), so that the store shows Monaco and the updates at once.
DEMO_PACKAGES = $(DEMO_MAPSERVER)/indexed/v6
.PHONY: demo-mapserver
demo-mapserver:
	rm -rf $(DEMO_MAPSERVER) $(BUILD_DIR)/demo-monaco
	mkdir -p $(DEMO_PACKAGES) $(DEMO_MAPSERVER)/articles $(BUILD_DIR)/demo-monaco
	$(CITYGEN) catalogue --in data/osm/demo-catalogue.json \
	  --out $(DEMO_PACKAGES)/LumivoDownloadList_60.sqlite
	cp $(DEMO_PACKAGES)/LumivoDownloadList_60.sqlite $(DEMO_MAPS)/
	cd $(DEMO_MAPS) && zip -qX $(CURDIR)/$(DEMO_PACKAGES)/porto.v45.zip \
	  porto.orvdb porto.orvdbAddon porto.orvbin porto.idx porto.bidx && \
	  zip -qrX $(CURDIR)/$(DEMO_PACKAGES)/orvane_1373637631.zip orvane_1373637631
	if [ -f $(DEMO_MAPS)/liechtenstein.orvdb ]; then \
	  cd $(DEMO_MAPS) && zip -qX $(CURDIR)/$(DEMO_PACKAGES)/liechtenstein.v45.zip \
	    liechtenstein.orvdb liechtenstein.orvdbAddon liechtenstein.orvbin liechtenstein.idx \
	    liechtenstein.bidx; \
	fi
	cp $(DEMO_MAPS)/wikipedia_9001_*.zip $(DEMO_MAPSERVER)/articles/
	if [ -f $(OSM_DATA)/monaco.osm.pbf ]; then \
	  $(CITYGEN) osm --in $(OSM_DATA)/monaco.osm.pbf --out $(BUILD_DIR)/demo-monaco --name Monaco \
	    --base monaco --map-id 9003 --country MC --categories data/osm/categories.json \
	    --style data/osm/style.json --wikipedia data/osm/wikipedia.json \
	    --hotels data/osm/hotels.json --scores data/osm/scores.json \
	    --category-db $(BUILD_DIR)/share/orvane/category_names.sqlite && \
	  cd $(BUILD_DIR)/demo-monaco && zip -qX $(CURDIR)/$(DEMO_PACKAGES)/monaco.v44.zip \
	    monaco.orvdb monaco.orvdbAddon monaco.orvbin monaco.idx monaco.bidx; \
	fi

# The Porto guide edition (com.orvane.portomap, edition 19): its package is the
# application package with its own information file and the Porto package,
# imported with the edition's map id 197, as its packaged map (its style sheet
# in the package's root, where packaged style sheets lie), and a catalogue
# that lists that map; its start screen on a phone and on a tablet in
# $(BUILD_DIR)/out.
GUIDE_RESOURCES = $(BUILD_DIR)/demo-guide-resources
GUIDE_STORAGE = $(BUILD_DIR)/demo-guide-storage
.PHONY: guide-edition
guide-edition:
	rm -rf $(GUIDE_RESOURCES) $(GUIDE_STORAGE) && mkdir -p $(GUIDE_RESOURCES)/res_portomap/map $(GUIDE_STORAGE)
	for entry in $(CURDIR)/$(BUILD_DIR)/share/orvane/*; do \
	  [ "$$(basename $$entry)" = Info.json ] || ln -s $$entry $(GUIDE_RESOURCES)/; \
	done
	sed -e 's/"CFBundleIdentifier": "[^"]*"/"CFBundleIdentifier": "com.orvane.portomap"/' \
	  -e 's/"CFBundleDisplayName": "[^"]*"/"CFBundleDisplayName": "Porto"/' \
	  -e 's/"CFBundleName": "[^"]*"/"CFBundleName": "Porto"/' \
	  $(BUILD_DIR)/share/orvane/Info.json > $(GUIDE_RESOURCES)/Info.json
	$(CITYGEN) osm --in $(OSM_DATA)/porto.osm.pbf --out $(GUIDE_RESOURCES)/res_portomap/map --name Porto \
	  --base map --map-id 197 --country PT --categories data/osm/categories.json \
	  --style data/osm/style.json --wikipedia data/osm/wikipedia.json --hotels data/osm/hotels.json \
	  --scores data/osm/scores.json --category-db $(BUILD_DIR)/share/orvane/category_names.sqlite
	mv $(GUIDE_RESOURCES)/res_portomap/map/orvane_* $(GUIDE_RESOURCES)/
	mkdir -p $(GUIDE_STORAGE)/Documents && $(CITYGEN) catalogue --in data/osm/porto-guide-catalogue.json \
	  --out $(GUIDE_STORAGE)/Documents/RevedEzoraderOdir_60.irizuz
	$(BUILD_DIR)/bin/orvane-screen guide --bundle-id com.orvane.portomap --resources $(GUIDE_RESOURCES) \
	  --storage $(GUIDE_STORAGE) -o $(BUILD_DIR)/out/porto-guide-start-phone.png
	$(BUILD_DIR)/bin/orvane-screen guide --bundle-id com.orvane.portomap --resources $(GUIDE_RESOURCES) \
	  --storage $(GUIDE_STORAGE) --idiom tablet -o $(BUILD_DIR)/out/porto-guide-start-tablet.png

# make test: formatting, the sanitizer builds, every test, the fuzz targets
# and the ThreadSanitizer run (scripts/test says what each step does).
test:
	scripts/test

bench:
	scripts/setup
	scripts/setup --target benchmarks
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && "$$b" || true; done

fuzz:
	scripts/fuzz

clean:
	rm -rf $(BUILD_DIR)
