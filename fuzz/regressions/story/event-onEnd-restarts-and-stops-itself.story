== build.json
{"scenes":["Fuzz"]}
== Scenes/Fuzz.json
{"scene": "Fuzz", "objects": [
  {"name": "Narrative", "components": [{"$type": "NarrativeManager"}]},
  {"name": "Events", "children": [
    {"name": "E0", "components": [{"$type": "NarrativeEvent", "trigger_type": "AtStart", "trigger_limit": 0,
      "onEnd": [
        {"target": {"ref": "/Narrative"}, "component": "NarrativeManager", "method": "StartEvent", "argument": {"ref": "/Events/E0"}},
        {"target": {"ref": "/Narrative"}, "component": "NarrativeManager", "method": "StopEvent"}]}]}]}]}
== play
steps 30
