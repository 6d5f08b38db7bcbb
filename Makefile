# The two commands a newcomer needs: `make run` and `make test`.
BUILD_DIR ?= build
export BUILD_DIR

.PHONY: run test bench build fuzz clean

build:
	scripts/setup

run: build
	$(BUILD_DIR)/bin/orvane --storage $(BUILD_DIR)/demo-storage

test: build
	scripts/setup --target check-headers
	cd $(BUILD_DIR) && ctest --output-on-failure -j$$(nproc)
	scripts/fuzz

bench: build
	scripts/setup --target benchmarks
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && "$$b" || true; done

fuzz:
	scripts/fuzz

clean:
	rm -rf $(BUILD_DIR)
