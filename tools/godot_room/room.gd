# The synthetic room of bench/bench_logic_room in Godot: N boxes, each a node with a 0.8-unit
# box collider, gliding towards a target of its own with a gain of 10 per second and choosing a
# new target within two units when it gets there; one 4x4 box query, nearest first, per physics
# step (50 a second). One script loops over all boxes (the benchmark's "one loop over all").
# Frames advance by a fixed 1/60 s (--fixed-fps 60). After a warm-up the script times a run of
# frames and prints one line: "godot_room N=<n> frames=<k> ms_per_frame=<t>", then quits.
# Arguments after "--": N, frames to time. Lengths are in pixels at the engine's 100 pixels a unit,
# the scale Godot's broadphase is tuned for.
extends Node2D

const GAIN = 10.0
const PX = 100.0
const WARMUP = 30

var n = 1000
var timed = 600
var side = 0.0
var boxes = []
var targets = []
var rng = RandomNumberGenerator.new()
var probe_shape = RectangleShape2D.new()
var probe_x = 0.0
var found = 0
var frame = 0
var started_usec = 0

func _ready():
	var args = OS.get_cmdline_args()
	var rest = []
	var after = false
	for a in args:
		if after:
			rest.append(a)
		elif a == "--":
			after = true
	if rest.size() >= 1:
		n = int(rest[0])
	if rest.size() >= 2:
		timed = int(rest[1])
	side = 2.0 * sqrt(float(n)) * PX
	rng.seed = 4242
	var shape = RectangleShape2D.new()
	shape.extents = Vector2(0.4, 0.4) * PX
	for i in range(n):
		var body = Area2D.new()
		body.monitoring = false
		var col = CollisionShape2D.new()
		col.shape = shape
		body.add_child(col)
		body.position = Vector2(rng.randf() * side, rng.randf() * side)
		body.z_index = int(rng.randf() * 10.0)
		add_child(body)
		boxes.append(body)
		targets.append(body.position)
	probe_shape.extents = Vector2(2.0, 2.0) * PX

func _process(delta):
	for i in range(boxes.size()):
		var b = boxes[i]
		var p = b.position
		var d = targets[i] - p
		if d.length_squared() < 0.01 * PX * PX:
			targets[i] = Vector2(clamp(p.x + (rng.randf() - 0.5) * 4.0 * PX, 0.0, side),
					clamp(p.y + (rng.randf() - 0.5) * 4.0 * PX, 0.0, side))
		b.position = p + d * (GAIN * delta)
	frame += 1
	if frame == WARMUP:
		started_usec = OS.get_ticks_usec()
	elif frame == WARMUP + timed:
		var ms = float(OS.get_ticks_usec() - started_usec) / 1000.0 / float(timed)
		print("godot_room N=%d frames=%d ms_per_frame=%.4f found_per_step=%.2f" % [n, timed, ms, float(found) / float(frame)])
		get_tree().quit()

func _physics_process(_delta):
	probe_x += 0.37 * PX
	if probe_x > side:
		probe_x -= side
	var query = Physics2DShapeQueryParameters.new()
	query.set_shape(probe_shape)
	query.transform = Transform2D(0.0, Vector2(probe_x, side * 0.5))
	query.collide_with_areas = true
	query.collide_with_bodies = true
	var hits = get_world_2d().direct_space_state.intersect_shape(query, 64)
	# Nearest first, as the engine's query answers.
	hits.sort_custom(self, "_nearer")
	found += hits.size()

func _nearer(a, b):
	var za = a.collider.z_index
	var zb = b.collider.z_index
	if za != zb:
		return za < zb
	return a.collider_id < b.collider_id
